// The panic of an inclusive string range that ends at the largest index (its exclusive
// end would not fit in a usize).
//
//   if (end == usize(-1)) str::traits::str_index_overflow_fail(QUON_HERE);
#pragma once

#include "core/export.h"
#include "core/panic/location.h"

namespace quon::core::str::traits {

// "attempted to index str up to maximum usize".
[[noreturn, gnu::cold]] QUON_EXPORT void str_index_overflow_fail(const Location* location);

}  // namespace quon::core::str::traits
