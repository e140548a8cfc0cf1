// The non-poisoning side of the lock family: what a lock that does not track panicking
// holders reports when a non-blocking attempt fails. `WouldBlock` carries nothing.
//
//   FormatArgument a = FormatArgument::from_value(&wb, &nonpoison::display_would_block);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"

namespace quon::std::sync::nonpoison {

struct WouldBlock {};

// Display pads "try_lock failed because the operation would block"; Debug "WouldBlock".
QUON_EXPORT core::fmt::Result display_would_block(const void* e, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_would_block(const void* e, core::fmt::Formatter* f);

}  // namespace quon::std::sync::nonpoison
