// `Once`: runs a piece of code exactly once per process (or per object) even when threads
// race for it; every other caller returns only after that run has finished. An
// initialiser that panics poisons the `Once`: `call_once` then panics, `call_once_force`
// runs again and is told so. A `Once` is constant-initialised and needs no destructor, so
// it can be a plain static.
//
//   constinit std::sync::once::Once INIT;
//   INIT.call_once([] { set_up(); });
#pragma once

#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "std/sys/sync/once/futex.h"

namespace quon::std::sync::once {

using OnceState = sys::sync::once::futex::OnceState;

class Once {
 public:
  constexpr Once() = default;

  bool is_completed() const { return inner_.is_completed(); }

  // `f()` runs at most once across all callers of this `Once`.
  template <class F>
  void call_once(F&& f) {
    if (inner_.is_completed()) return;
    auto adapter = [&f](OnceState*) { f(); };
    inner_.call(false, erase(adapter));
  }

  // Like `call_once`, but also runs on a poisoned `Once`; `f(const OnceState&)` can read
  // `poisoned`.
  template <class F>
  void call_once_force(F&& f) {
    if (inner_.is_completed()) return;
    auto adapter = [&f](OnceState* s) { f(static_cast<const OnceState&>(*s)); };
    inner_.call(true, erase(adapter));
  }

  // Blocks until some caller completed the `Once`; panics if it is poisoned.
  QUON_EXPORT void wait();
  // Blocks until complete, waiting through a poisoned state.
  QUON_EXPORT void wait_force();

 private:
  template <class A>
  static sys::sync::once::futex::Initialiser erase(A& adapter) {
    static constexpr FnVTable<void, OnceState*> TABLE{
        VTableHeader{nullptr, sizeof(A), alignof(A)},
        [](void* self, OnceState* s) { (*static_cast<A*>(self))(s); },
    };
    return {&adapter, &TABLE};
  }

  sys::sync::once::futex::Once inner_;
};
static_assert(::std::is_trivially_destructible_v<Once>);

// "Once { .. }" and "OnceState { poisoned: false }".
QUON_EXPORT core::fmt::Result debug_once(const void* once, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_once_state(const void* state, core::fmt::Formatter* f);

}  // namespace quon::std::sync::once
