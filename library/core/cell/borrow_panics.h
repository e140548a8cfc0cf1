// The panics of a `RefCell` whose borrow rules were broken: borrowing while a mutable
// borrow exists, or borrowing mutably while any borrow exists.
//
//   if (borrow_flag < 0) core::cell::panic_already_mutably_borrowed(QUON_HERE);
#pragma once

#include "core/export.h"
#include "core/panic/location.h"

namespace quon::core::cell {

// "RefCell already borrowed" / "RefCell already mutably borrowed".
[[noreturn, gnu::cold]] QUON_EXPORT void panic_already_borrowed(const Location* location);
[[noreturn, gnu::cold]] QUON_EXPORT void panic_already_mutably_borrowed(const Location* location);

}  // namespace quon::core::cell
