// `F16`: the 16-bit binary float (1 sign bit, 5 exponent bits, 10 fraction bits), carried
// by its bits.
//
// C++ has no arithmetic type for it on this target, so the library formats and parses it
// by its bit pattern, in its own format (never by way of a wider type's rounding).
// Compiled code passes it as the 2-byte value it is.
//
//   F16 one{0x3C00};
//   auto r = core::num::dec2flt::from_str_f16("65504"_s);   // Ok(F16{0x7BFF})
#pragma once

#include "core/types.h"

namespace quon::core::num {

struct F16 {
  u16 bits;
};
static_assert(sizeof(F16) == 2 && alignof(F16) == 2);

}  // namespace quon::core::num
