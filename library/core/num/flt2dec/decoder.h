// Decoding a float into the exact integer form the digit generators work on.
//
// A finite non-zero value becomes v = mant * 2^exp with the half-open (or, for an even
// mantissa, closed) interval of reals that round to it: ((mant - minus) * 2^exp,
// (mant + plus) * 2^exp). The bits are read with a plain copy of the object
// representation, never through a floating-point load, so signalling NaNs and the
// 16-bit type decode the same as any other bit pattern.
//
//   Decoded d = decode(0.1);        // d.negative == false, d.full.kind == Kind::Finite
//   Decoded h = decode(F16{0x3C00}); // 1.0 as a 16-bit float
#pragma once

#include "core/num/f16.h"
#include "core/types.h"

namespace quon::core::num::flt2dec::decoder {

struct DecodedFinite {
  u64 mant;
  u64 minus;
  u64 plus;
  i16 exp;
  bool inclusive;
};

enum class Kind : u8 { Nan, Infinite, Zero, Finite };

struct FullDecoded {
  Kind kind;
  DecodedFinite finite;  // meaningful for Kind::Finite
};

struct Decoded {
  bool negative;
  FullDecoded full;
};

Decoded decode(double v);
Decoded decode(float v);
Decoded decode(F16 v);

}  // namespace quon::core::num::flt2dec::decoder
