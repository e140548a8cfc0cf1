// Process-wide backtrace services shared by the panic runtime and stack walking.
//
// `lock()` serialises everything that prints a backtrace or a panic message, so that
// concurrent panics do not interleave their lines. The lock is the library's futex mutex
// (std/sys/sync/mutex/futex.h), not reentrant: a thread must not take it twice.
// The guard releases it when it goes out of scope, also when a panic unwinds past it.
// `__quon_end_short_backtrace` runs a function in a frame of its own that is never inlined:
// short backtraces hide every frame above that symbol (the panic machinery).
// `__quon_begin_short_backtrace` is its counterpart at the other end: spawned threads run
// their closure inside it, and short backtraces hide every frame below it (thread start).
//
//   { auto guard = std::sys::backtrace::lock();  ...write the report...  }
//   std::sys::backtrace::__quon_end_short_backtrace(run, &state);
#pragma once

#include "core/export.h"
#include <atomic>
#include "core/types.h"
#include "std/sys/sync/mutex/futex.h"

namespace quon::std::sys::backtrace {

class BacktraceLock {
 public:
  BacktraceLock(const BacktraceLock&) = delete;
  BacktraceLock& operator=(const BacktraceLock&) = delete;

 private:
  friend BacktraceLock lock();
  BacktraceLock();
  sync::mutex::futex::Mutex::Guard held_;
};

// Takes the process-wide backtrace lock; the guard releases it.
[[nodiscard]] BacktraceLock lock();

// Calls f(data) in a frame whose symbol marks the end of the frames a short backtrace hides.
[[gnu::noinline]] QUON_EXPORT void __quon_end_short_backtrace(void (*f)(void* data), void* data);
// Calls f(data) in a frame whose symbol marks where the frames a short backtrace hides begin.
[[gnu::noinline]] QUON_EXPORT void __quon_begin_short_backtrace(void (*f)(void* data), void* data);

}  // namespace quon::std::sys::backtrace
