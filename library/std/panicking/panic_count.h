// Panic counting: how many threads are panicking, and how deep this thread's panics nest.
//
// `GLOBAL_PANIC_COUNT` counts panicking threads in bits 0-30; bit 31 (`ALWAYS_ABORT_FLAG`)
// makes every later panic abort at once without running hooks (a forked child sets it
// before exec). Each thread also keeps its own nesting depth and whether it is running the
// hook right now. Every `increase` raises both counts and is undone by exactly one
// `decrease`: the catch of the exception it started, or, for a panic whose hook unwound
// (the panic is then never raised), the end of that hook. Whether the thread is in its hook
// is the hook runner's alone to change: catching an exception inside the hook leaves it set.
// Asking "is this thread panicking?" costs one relaxed load while no thread anywhere panics.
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

// Counts one more panic: the global and this thread's count both rise. None: go on, with
// in_panic_hook set to `run_panic_hook`; otherwise the verdict (in_panic_hook untouched).
QUON_EXPORT Option<MustAbort> increase(bool run_panic_hook);
// This thread left its hook.
QUON_EXPORT void finished_panic_hook();
// Undoes one `increase`: both counts go down; in_panic_hook stays as it is.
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
