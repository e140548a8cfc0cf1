// The Linux side of threads: the calling thread's kernel id, and giving up the processor.
//
// `current_os_id` is what `gettid` returns, for messages that name the thread (the default
// panic output). glibc's `gettid` is an optional entry (std/sys/pal/unix/weak.h): older C
// libraries lack it, and then the raw system call answers instead. The value is the signed
// 32-bit kernel id widened with sign extension. `yield_now` is `sched_yield` with its result
// ignored. The two sleeps are the raw calls under `std::thread::sleep` and `sleep_until`,
// which own the loops around them.
//
//   u64 tid = std::sys::thread::unix::current_os_id();
//   std::sys::thread::unix::yield_now();
#pragma once

#include "core/types.h"

namespace quon::std::sys::thread::unix {

u64 current_os_id();

// The same id from the raw system call alone, never looking the C library's entry up:
// for signal handlers, where a first lookup would take the loader's lock.
u64 current_os_id_by_syscall();

void yield_now();

// One `nanosleep` of (secs, nanos); on EINTR the unslept rest is stored back through the
// pointers. Returns 0 or the errno value.
i32 nanosleep(i32* secs, i32* nanos);
// `clock_nanosleep` on the monotonic clock until the absolute (secs, nanos); returns its
// result (0 or an errno value).
i32 clock_nanosleep_monotonic_until(i32 secs, i32 nanos);

}  // namespace quon::std::sys::thread::unix
