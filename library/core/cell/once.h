// `OnceCell<T>`: a cell written at most once and read freely afterwards, for one thread
// only (no lock, no atomic: the thread-safe twin is `std::sync::OnceLock`). An initialiser
// that panics leaves the cell empty, so the next caller tries again; an initialiser that
// fills the cell itself, through the same cell, panics "reentrant init" instead of
// overwriting the value it was meant to produce. Constant-initialised; trivially
// destructible when T is.
//
//   OnceCell<Table> cache;
//   const Table& t = cache.get_or_init([] { return build_table(); });
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/export.h"
#include "core/option.h"

namespace quon::core::cell::once {

// "reentrant init".
[[noreturn, gnu::cold]] QUON_EXPORT void panic_reentrant_init();

namespace detail {

// The cell's flag and storage, with a destructor only where T has one: a base chosen by
// T's trait rather than a constrained destructor, which compilers that do not choose among
// constrained destructors (clang before 16) take as deleted.
template <class T, bool = ::std::is_trivially_destructible_v<T>>
struct Slot {
  constexpr Slot() : empty_{} {}
  bool full_ = false;
  union {
    char empty_;
    T value_;
  };
};

template <class T>
struct Slot<T, false> {
  constexpr Slot() : empty_{} {}
  ~Slot() {
    if (full_) value_.~T();
  }
  bool full_ = false;
  union {
    char empty_;
    T value_;
  };
};

}  // namespace detail

template <class T>
class OnceCell : private detail::Slot<T> {
 public:
  constexpr OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;

  // The value, or null while the cell is empty.
  const T* get() const { return full_ ? &value_ : nullptr; }
  T* get_mut() { return full_ ? &value_ : nullptr; }

  // Stores `v` unless the cell is filled (then `v` comes back).
  Option<T> set(T v) {
    if (full_) return Option<T>(::std::move(v));
    fill(::std::move(v));
    return None;
  }

  template <class F>
  const T& get_or_init(F&& f) {
    if (!full_) {
      // The value is made before the cell is looked at again: `f` may have filled it.
      T v = f();
      if (full_) panic_reentrant_init();
      fill(::std::move(v));
    }
    return value_;
  }

  // Empties the cell, handing out what it held.
  Option<T> take() {
    if (!full_) return None;
    Option<T> out(::std::move(value_));
    value_.~T();
    full_ = false;
    return out;
  }

 private:
  void fill(T&& v) {
    ::new (&value_) T(::std::move(v));
    full_ = true;
  }

  using detail::Slot<T>::full_;
  using detail::Slot<T>::value_;
};

}  // namespace quon::core::cell::once

namespace quon::core::cell {
using once::OnceCell;
}
