// The decimal slow path of float parsing: exact shifts of a `DecimalSeq` until the binary
// exponent and the rounded significand are known.
//
// Reached only when Eisel-Lemire cannot prove its rounding; bounded by 768 digits and
// done in place on the stack.
//
//   BiasedFp fp = parse_long_mantissa<double>(p, len);   // p: the text after the sign
#pragma once

#include "core/num/dec2flt/common.h"
#include "core/types.h"

namespace quon::core::num::dec2flt::slow {

template <class F>
common::BiasedFp parse_long_mantissa(const u8* s, usize len);

}  // namespace quon::core::num::dec2flt::slow
