/*
 * Raises the panic LazyCell::initialize uses on a poisoned cell, whose function is already
 * consumed.
 */
#include "core/cell/lazy.h"

#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::core::cell::lazy {

void panic_poisoned() {
  panicking::panic("LazyCell instance has previously been poisoned"_s, QUON_HERE);
}

}  // namespace quon::core::cell::lazy
