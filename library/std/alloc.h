// Allocation failure in the standard library: the installable hook and the handler that
// compiled code reaches through `__quon_alloc_error_handler`.
//
// A failed allocation ends in `quon_oom`: the hook installed with `set_alloc_error_hook`
// runs if there is one, otherwise the default hook writes
// "memory allocation of {size} bytes failed\n" on standard error; then the process aborts.
// The hook is one process-wide atomic pointer (`HOOK`), so a hook set by one thread is
// seen by later failures on every thread. A hook may panic; the abort is then not reached.
//
//   void my_hook(Layout l) { ... }
//   std::alloc::set_alloc_error_hook(&my_hook);
#pragma once

#include "core/alloc/layout.h"
#include "core/export.h"

namespace quon::std::alloc {

// A hook receives the layout that could not be allocated.
using AllocErrorHook = void (*)(Layout layout);

// Installs `hook` for every later allocation failure; null restores the default hook.
QUON_EXPORT void set_alloc_error_hook(AllocErrorHook hook);

// Panics with the message when the should-panic switch is set; otherwise writes the
// message line with the raw standard-error writer, ignoring errors, and returns.
QUON_EXPORT void default_alloc_error_hook(Layout layout);

// Runs the hook (or the default hook), then aborts the process.
[[noreturn, gnu::cold]] QUON_EXPORT void quon_oom(Layout layout);

}  // namespace quon::std::alloc
