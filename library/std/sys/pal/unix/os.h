// Process-level OS operations. `exit` is the last step of `std::process::exit`: it passes
// the exit guard (only one thread may run glibc `exit`) and then calls glibc `exit`, which
// runs the `atexit` handlers and flushes C stdio. `errno_location` is the address of the
// calling thread's `errno`: distinct for every live thread and needing no allocation, it
// identifies a thread where nothing else may be set up yet (exit arbitration, signal
// handlers). `pause` sleeps until a signal arrives.
//
//   std::sys::pal::unix::os::exit(0);
//   void* me = std::sys::pal::unix::os::errno_location();
#pragma once

#include "core/types.h"

namespace quon::std::sys::pal::unix::os {

[[noreturn]] void exit(i32 code);

int* errno_location();

void pause();

}  // namespace quon::std::sys::pal::unix::os
