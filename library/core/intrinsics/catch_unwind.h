// The catch frame: runs a function and stops any exception that unwinds out of it.
//
// This is the primitive that compiled Quon code emits for `catch_unwind`, written here by
// hand (catch_unwind.S) with its own unwind information and exception table naming
// `quon_eh_personality`. The call of `f` is covered by one call-site record whose action
// is a catch, so the search phase stops at this frame for every exception, Quon or not.
// When an exception arrives, `catch_fn(data, exception)` runs on the landing pad; it owns
// the exception from then on (normally it hands it to `__quon_panic_cleanup`, which also
// rejects foreign exceptions). A panic escaping `catch_fn` itself is not caught here: the
// landing pad is not covered by any record, so the raise fails.
//
//   i32 caught = core::intrinsics::catch_unwind(run, &state, take_payload);
//   if (caught) ...   // take_payload(&state, exception) has run
#pragma once

#include "core/export.h"
#include "core/types.h"

namespace quon::core::intrinsics {

// 0: `f(data)` returned normally. 1: an exception unwound out of `f`; `catch_fn` has run.
QUON_EXPORT i32 catch_unwind(void (*f)(void* data), void* data,
                             void (*catch_fn)(void* data, void* exception));

}  // namespace quon::core::intrinsics
