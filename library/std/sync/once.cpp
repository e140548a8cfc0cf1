#include "std/sync/once.h"

namespace quon::std::sync::once {

void Once::wait() {
  if (!inner_.is_completed()) inner_.wait(false);
}

void Once::wait_force() {
  if (!inner_.is_completed()) inner_.wait(true);
}

core::fmt::Result debug_once(const void*, core::fmt::Formatter* f) {
  return f->write_str("Once { .. }"_s);
}

core::fmt::Result debug_once_state(const void* state, core::fmt::Formatter* f) {
  return f->write_str(static_cast<const OnceState*>(state)->poisoned
                          ? "OnceState { poisoned: true }"_s
                          : "OnceState { poisoned: false }"_s);
}

}  // namespace quon::std::sync::once
