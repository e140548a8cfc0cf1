// Panic counting: how many threads are panicking, and how deep this thread's panics nest.
//
// `GLOBAL_PANIC_COUNT` counts panicking threads in bits 0-30; bit 31 (`ALWAYS_ABORT_FLAG`)
// makes every later panic abort at once without running hooks (a forked child sets it
// before exec). Each thread also keeps its own nesting depth and whether it is running the
// hook right now. A count is raised when a panic starts and lowered when `catch_unwind`
// takes the exception. Asking "is this thread panicking?" costs one relaxed load while no
// thread anywhere panics.
//
//   if (auto verdict = panic_count::increase(true); verdict.is_some()) ...abort...;
//   if (!panic_count::count_is_zero()) ...this thread is panicking...;
#pragma once

#include <atomic>

#include "core/export.h"
#include "core/option.h"
#include "core/types.h"

namespace quon::std::panicking::panic_count {

inline constexpr u32 ALWAYS_ABORT_FLAG = 0x80000000u;

QUON_EXPORT extern constinit ::std::atomic<u32> GLOBAL_PANIC_COUNT;

// Why a new panic must abort instead of running the hook.
enum class MustAbort : u8 { AlwaysAbort = 0, PanicInHook = 1 };

// Counts one more panic. None: go on (this thread's count was raised and in_panic_hook set
// to `run_panic_hook`); otherwise the verdict, with only the global count raised.
QUON_EXPORT Option<MustAbort> increase(bool run_panic_hook);
// This thread left its hook.
QUON_EXPORT void finished_panic_hook();
// A panic was caught: both counts go down and the thread is not in its hook.
QUON_EXPORT void decrease();
// This thread's nesting depth.
QUON_EXPORT usize get_count();
// True when this thread is not panicking.
QUON_EXPORT bool is_zero_slow_path();
inline bool count_is_zero() {
  if ((GLOBAL_PANIC_COUNT.load(::std::memory_order_relaxed) & ~ALWAYS_ABORT_FLAG) == 0)
    return true;
  return is_zero_slow_path();
}

}  // namespace quon::std::panicking::panic_count
