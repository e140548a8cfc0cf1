// The runtime's panic guard: runs a callable and hands back either its result or, when a
// panic unwound out of it, the owned panic payload. Start-up, main, cleanup and the exit
// guard each run under one, so that no panic unwinds into the executable's `main`.
//
//   auto r = std::rt::guard::run([&] { return step(); });
//   if (r.is_err()) std::rt::handle_rt_panic(r.err());
#pragma once

#include <type_traits>
#include <utility>

#include "core/panic/panic_payload.h"
#include "core/result.h"
#include "std/panic.h"

namespace quon::std::rt::guard {

template <class F>
using GuardResult = core::result::Result<::std::conditional_t<::std::is_void_v<::std::invoke_result_t<F&>>, Unit,
                                                ::std::invoke_result_t<F&>>,
                           core::panic::AnyBox>;

// The payload comes back raw: what happens to it (dropped, or leaked because dropping
// could panic again) is the caller's decision.
template <class F>
GuardResult<F> run(F&& f) {
  auto r = panic::catch_unwind(f);
  if (r.is_err()) return Err(r.err().into_raw());
  return Ok(::std::move(r.value()));
}

}  // namespace quon::std::rt::guard
