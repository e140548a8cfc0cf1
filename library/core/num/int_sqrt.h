// The panic of the integer square root of a negative value.
//
//   if (x < 0) int_sqrt::panic_for_negative_argument();
#pragma once

#include "core/export.h"

namespace quon::core::num::int_sqrt {

// "argument of integer square root cannot be negative".
[[noreturn, gnu::cold]] QUON_EXPORT void panic_for_negative_argument();

}  // namespace quon::core::num::int_sqrt
