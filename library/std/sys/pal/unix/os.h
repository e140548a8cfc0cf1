// Process-level OS operations. `exit` is the last step of `std::process::exit`: it passes
// the exit guard (only one thread may run glibc `exit`) and then calls glibc `exit`, which
// runs the `atexit` handlers and flushes C stdio.
//
//   std::sys::pal::unix::os::exit(0);
#pragma once

#include "core/types.h"

namespace quon::std::sys::pal::unix::os {

[[noreturn]] void exit(i32 code);

}  // namespace quon::std::sys::pal::unix::os
