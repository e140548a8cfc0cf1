// The panic of the integer decimal logarithm of a value that is not positive.
//
//   if (x <= 0) int_log10::panic_for_nonpositive_argument();
#pragma once

#include "core/export.h"

namespace quon::core::num::int_log10 {

// "argument of integer logarithm must be positive".
[[noreturn, gnu::cold]] QUON_EXPORT void panic_for_nonpositive_argument();

}  // namespace quon::core::num::int_log10
