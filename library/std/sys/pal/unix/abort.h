// The OS side of `std::process::abort`: glibc `abort`, which raises SIGABRT. Nothing is
// flushed and no handler of the library runs.
//
//   std::sys::pal::unix::abort_internal();
#pragma once

namespace quon::std::sys::pal::unix {

[[noreturn]] void abort_internal();

}  // namespace quon::std::sys::pal::unix
