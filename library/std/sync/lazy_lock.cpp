/*
 * Keeps the poisoned-lock panic out of line, so every LazyLock instantiation calls the same
 * function.
 */
#include "std/sync/lazy_lock.h"

#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::std::sync::lazy_lock {

void panic_poisoned() {
  core::panicking::panic("LazyLock instance has previously been poisoned"_s, QUON_HERE);
}

}  // namespace quon::std::sync::lazy_lock
