// The runtime's panic guard: runs a callable and hands back either its result or, when a
// panic unwound out of it, the owned panic payload. Start-up, main, cleanup and the exit
// guard each run under one, so that no panic unwinds into the executable's `main`.
//
// The payload comes back owned: dropping the error drops the payload (its destructor may
// panic in turn, so callers drop it under another guard), and a caller that must not drop
// it leaks it explicitly with `into_raw`.
//
//   auto r = std::rt::guard::run([&] { return step(); });
//   if (r.is_err()) std::rt::handle_rt_panic(::std::move(r.err()));
#pragma once

#include <type_traits>
#include <utility>

#include "alloc/boxed.h"
#include "core/result.h"
#include "std/panic.h"

namespace quon::std::rt::guard {

template <class F>
using GuardResult = core::result::Result<::std::conditional_t<::std::is_void_v<::std::invoke_result_t<F&>>, Unit,
                                                ::std::invoke_result_t<F&>>,
                           ::quon::alloc::boxed::AnyBox>;

template <class F>
GuardResult<F> run(F&& f) {
  return panic::catch_unwind(f);
}

}  // namespace quon::std::rt::guard
