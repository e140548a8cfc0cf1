// The two conventions every system-call wrapper shares: `cvt` turns the -1 failure value
// (of a 32- or 64-bit result) into the calling thread's errno as an `io::Error` and passes
// every other value through; `cvt_r` repeats a call for as long as it fails with EINTR.
// Which calls retry is the wrapper's decision: opens, truncation, syncs, waits and
// connects do, plain descriptor reads and writes do not (their callers' loops retry).
//
//   io::Result<ssize_t> n = cvt(::read(fd, buf, len));
//   io::Result<int> fd = cvt_r([&] { return ::open64(path, flags, mode); });
#pragma once

#include <type_traits>

#include "core/result.h"
#include "std/io/error.h"

namespace quon::std::sys::pal::unix {

template <class T>
std::io::Result<T> cvt(T result) {
  static_assert(::std::is_integral_v<T> && ::std::is_signed_v<T>);
  if (result == T(-1)) return Err(std::io::Error::last_os_error());
  return Ok(result);
}

template <class F>
auto cvt_r(F&& call) -> std::io::Result<decltype(call())> {
  for (;;) {
    auto r = cvt(call());
    if (r.is_ok() || !r.err().is_interrupted()) return r;
  }
}

}  // namespace quon::std::sys::pal::unix
