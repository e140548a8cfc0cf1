// The errors of a `RefCell`'s fallible borrows (`try_borrow`, `try_borrow_mut`): the
// borrow rules would have been broken. They carry nothing.
//
//   FormatArgument a = FormatArgument::from_value(&err, &cell::display_borrow_error);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"

namespace quon::core::cell {

struct BorrowError {};
struct BorrowMutError {};

// Display pads "RefCell already mutably borrowed" / "RefCell already borrowed".
QUON_EXPORT fmt::Result display_borrow_error(const void* e, fmt::Formatter* f);
QUON_EXPORT fmt::Result display_borrow_mut_error(const void* e, fmt::Formatter* f);

}  // namespace quon::core::cell
