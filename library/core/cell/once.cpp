/*
 * Raises the panic OnceCell::get_or_init uses when its initialiser has filled the cell.
 */
#include "core/cell/once.h"

#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::core::cell::once {

void panic_reentrant_init() { panicking::panic("reentrant init"_s, QUON_HERE); }

}  // namespace quon::core::cell::once
