// The exit guard: lets exactly one thread go on to glibc `exit`, which is not safe to run
// on two threads at once. The first thread to arrive wins and returns; a later thread
// sleeps forever (the winner's `exit` ends the process); the winner arriving a second
// time (for example from an `atexit` handler) is a non-unwinding panic.
//
// A thread is identified by the address of its `errno`, which needs neither allocation
// nor thread-local set-up. The guard is never reset.
//
//   std::sys::exit_guard::unique_thread_exit();   ::exit(code);
#pragma once

#include <atomic>

namespace quon::std::sys::exit_guard {

// Identity of the first thread that began exiting the process; null until then.
extern constinit ::std::atomic<void*> EXITING_THREAD_ID;

void unique_thread_exit();

}  // namespace quon::std::sys::exit_guard
