/*
 * Raises the two borrow panics, passing on the location the caller supplies.
 */
#include "core/cell/borrow_panics.h"

#include "core/panicking.h"

namespace quon::core::cell {

namespace {
// RefCell::borrow_mut raises this for any nonzero borrow state, the mutable -1 included.
constexpr Str ALREADY_BORROWED = "RefCell already borrowed"_s;
constexpr Str ALREADY_MUTABLY_BORROWED = "RefCell already mutably borrowed"_s;
}  // namespace

void panic_already_borrowed(const Location* location) {
  panicking::panic(ALREADY_BORROWED, location);
}

void panic_already_mutably_borrowed(const Location* location) {
  panicking::panic(ALREADY_MUTABLY_BORROWED, location);
}

}  // namespace quon::core::cell
