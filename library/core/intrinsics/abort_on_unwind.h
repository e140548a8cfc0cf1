// The no-unwind guard: runs a function in a frame that a panic must not leave.
//
// Library code that runs user callbacks from destructors, from the exception cleanup
// callback or from other places that cannot unwind wraps the call in `abort_on_unwind`.
// Like the catch frame (catch_unwind.h) it is written by hand in assembly with its own
// exception table: the call of `f` is covered by a catch record, so the search phase
// always stops here, and the landing pad ends the process as a non-unwinding panic —
// `core::panicking::panic_cannot_unwind` for `CannotUnwind`, `panic_in_cleanup` for
// `InCleanup` (a destructor that panicked while another panic was being cleaned up).
// The exception that arrived is abandoned; the process ends on that path.
//
//   core::intrinsics::abort_on_unwind(drop_value, value, UnwindGuard::CannotUnwind);
#pragma once

#include "core/types.h"

namespace quon::core::intrinsics {

enum class UnwindGuard : u32 {
  CannotUnwind = 0,  // "panic in a function that cannot unwind"
  InCleanup = 1,     // "panic in a destructor during cleanup"
};
static_assert(sizeof(UnwindGuard) == 4);

void abort_on_unwind(void (*f)(void* data), void* data, UnwindGuard kind);

}  // namespace quon::core::intrinsics
