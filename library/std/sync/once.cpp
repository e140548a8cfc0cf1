/*
 * Holds the blocking waits of Once, which differ only in the flag passed down, and the Debug
 * formatters.
 */
#include "std/sync/once.h"

#include "core/fmt/builders.h"

namespace quon::std::sync::once {

// Checking completion first skips the inner wait once the work is done; false selects the wait
// that panics on poison.
void Once::wait() {
  if (!inner_.is_completed()) inner_.wait(false);
}

void Once::wait_force() {
  if (!inner_.is_completed()) inner_.wait(true);
}

core::fmt::Result debug_once(const void*, core::fmt::Formatter* f) {
  return f->debug_struct("Once"_s).finish_non_exhaustive();
}

core::fmt::Result debug_once_state(const void* state, core::fmt::Formatter* f) {
  const bool* poisoned = &static_cast<const OnceState*>(state)->poisoned;
  return f->debug_struct_field1_finish("OnceState"_s, "poisoned"_s,
                                       core::fmt::debug_ref<core::fmt::debug_bool>(poisoned));
}

}  // namespace quon::std::sync::once
