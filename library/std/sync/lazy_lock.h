// `LazyLock<T, F>`: a value computed by `F` on first use, by exactly one thread, while the
// others wait. If `F` panics, the function is gone and the lock is poisoned: every later
// use panics "LazyLock instance has previously been poisoned". Constant-initialised.
//
//   constinit LazyLock<Table> TABLE{[] { return build_table(); }};
//   const Table& t = TABLE.force();
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/export.h"
#include "std/sync/once.h"

namespace quon::std::sync::lazy_lock {

[[noreturn, gnu::cold]] QUON_EXPORT void panic_poisoned();

template <class T, class F = T (*)()>
class LazyLock {
 public:
  constexpr explicit LazyLock(F f) : once_(), init_(::std::move(f)) {}
  LazyLock(const LazyLock&) = delete;
  LazyLock& operator=(const LazyLock&) = delete;
  constexpr ~LazyLock() requires(::std::is_trivially_destructible_v<T> &&
                                 ::std::is_trivially_destructible_v<F>) = default;
  ~LazyLock() {
    if (once_.is_completed()) value_.~T();
    else if (!poisoned_) init_.~F();
  }

  const T& force() {
    if (!once_.is_completed()) initialize();
    return value_;
  }
  const T& operator*() { return force(); }
  const T* operator->() { return &force(); }

 private:
  [[gnu::noinline]] void initialize() {
    once_.call_once_force([this](const once::OnceState& state) {
      if (state.poisoned) panic_poisoned();
      // The function is consumed before it runs: a panic leaves nothing to retry with.
      F f = ::std::move(init_);
      init_.~F();
      poisoned_ = true;
      ::new (&value_) T(f());
      poisoned_ = false;
    });
  }

  once::Once once_;
  bool poisoned_ = false;  // the function is gone without a value
  union {
    F init_;
    T value_;
  };
};

}  // namespace quon::std::sync::lazy_lock

namespace quon::std::sync {
using lazy_lock::LazyLock;
}
