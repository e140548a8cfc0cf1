// `OnceLock<T>`: a cell written once, by whichever caller gets there first, and read
// freely afterwards. Built on `Once` with poisoning ignored: an initialiser that panics
// leaves the cell empty and the next caller tries again. Reading a filled cell is one
// acquire load. Constant-initialised; trivially destructible when T is, so it can be a
// plain static.
//
//   constinit OnceLock<Config> CONFIG;
//   const Config& c = CONFIG.get_or_init([] { return load_config(); });
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/option.h"
#include "std/sync/once.h"

namespace quon::std::sync::once_lock {

namespace detail {

// The lock's state and storage, with a destructor only where T has one: a base chosen by
// T's trait rather than a constrained destructor, which compilers that do not choose among
// constrained destructors (clang before 16) take as deleted.
template <class T, bool = ::std::is_trivially_destructible_v<T>>
struct Slot {
  constexpr Slot() : once_(), empty_{} {}
  once::Once once_;
  union {
    char empty_;
    T value_;
  };
};

template <class T>
struct Slot<T, false> {
  constexpr Slot() : once_(), empty_{} {}
  ~Slot() {
    if (once_.is_completed()) value_.~T();
  }
  once::Once once_;
  union {
    char empty_;
    T value_;
  };
};

}  // namespace detail

template <class T>
class OnceLock : private detail::Slot<T> {
 public:
  constexpr OnceLock() = default;
  OnceLock(const OnceLock&) = delete;
  OnceLock& operator=(const OnceLock&) = delete;

  bool is_initialized() const { return once_.is_completed(); }

  // The value, or null while the cell is empty.
  const T* get() const { return once_.is_completed() ? &value_ : nullptr; }
  T* get_mut() { return once_.is_completed() ? &value_ : nullptr; }

  // Stores `v` unless the cell is filled (then `v` comes back).
  Option<T> set(T v) {
    bool stored = false;
    auto store = [&] {
      stored = true;
      return ::std::move(v);
    };
    if (!once_.is_completed()) initialize(store);
    if (stored) return None;
    return Option<T>(::std::move(v));
  }

  template <class F>
  const T& get_or_init(F&& f) {
    if (!once_.is_completed()) initialize(f);
    return value_;
  }

 private:
  template <class F>
  [[gnu::noinline]] void initialize(F& f) {
    once_.call_once_force([&](const once::OnceState&) { ::new (&value_) T(f()); });
  }

  using detail::Slot<T>::once_;
  using detail::Slot<T>::value_;
};

}  // namespace quon::std::sync::once_lock

namespace quon::std::sync {
using once::Once;
using once_lock::OnceLock;
}
