// The runtime's panic guard: runs a callable and hands back either its result or, when it
// panicked, the owned panic payload. Start-up, main, cleanup and the exit guard each run
// under one, so that no panic unwinds into the executable's `main`.
//
//   auto r = std::rt::guard::run([&] { return step(); });
//   if (r.is_err()) std::rt::handle_rt_panic(r.err());
#pragma once

#include <type_traits>
#include <utility>

#include "core/panic/panic_payload.h"
#include "core/result.h"

namespace quon::std::rt::guard {

template <class F>
using GuardResult = Result<::std::conditional_t<::std::is_void_v<::std::invoke_result_t<F&>>, Unit,
                                                ::std::invoke_result_t<F&>>,
                           core::panic::AnyBox>;

// Until catching panics is part of the library, this is a direct call: a panic in `f`
// unwinds through the caller unchanged.
template <class F>
GuardResult<F> run(F&& f) {
  if constexpr (::std::is_void_v<::std::invoke_result_t<F&>>) {
    f();
    return Ok();
  } else {
    return Ok(f());
  }
}

}  // namespace quon::std::rt::guard
