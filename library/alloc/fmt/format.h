// Rendering a format record into a new `String`.
//
// `format_inner` allocates once up front by the record's capacity hint and grows the
// string by the usual policy while the engine writes into it. The string sink never fails;
// a failure can only come from a formatting function that broke its contract, and is a
// panic.
//
//   String s = alloc::fmt::format::format_inner(&args);
#pragma once

#include "alloc/string.h"
#include "core/export.h"
#include "core/fmt/arguments.h"

namespace quon::alloc::fmt::format {

QUON_EXPORT String format_inner(const core::fmt::Arguments* args);

}  // namespace quon::alloc::fmt::format
