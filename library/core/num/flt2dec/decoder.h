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

namespace detail {

// One routine for the three formats: `frac_bits` stored fraction bits, `exp_bits`
// exponent bits, `bias_plus_frac` = bias + frac_bits. The bits are held in a word of the
// format's own width, so f32 and F16 fields split with 32-bit operations. Inline: the
// digit generators take the result in registers.
template <class Bits>
[[gnu::always_inline]] inline Decoded decode_bits(Bits bits, u32 frac_bits, u32 exp_bits,
                                                  i32 bias_plus_frac) {
  bool negative = (bits >> (frac_bits + exp_bits)) & 1;
  u64 frac = bits & ((Bits(1) << frac_bits) - 1);
  u32 biased = u32((bits >> frac_bits) & ((Bits(1) << exp_bits) - 1));
  u32 all_ones = (u32(1) << exp_bits) - 1;
  if (biased == all_ones)
    return Decoded{negative, FullDecoded{frac != 0 ? Kind::Nan : Kind::Infinite, {}}};
  if (biased == 0) {
    if (frac == 0) return Decoded{negative, FullDecoded{Kind::Zero, {}}};
    // Subnormal: the integer form doubles the fraction and uses biased exponent 0.
    u64 mant = frac << 1;
    i16 exp = i16(-bias_plus_frac);
    return Decoded{negative, FullDecoded{Kind::Finite, {mant, 1, 1, exp, (mant & 1) == 0}}};
  }
  u64 hidden = u64(1) << frac_bits;
  u64 mant = frac | hidden;
  i16 exp = i16(i32(biased) - bias_plus_frac);
  bool even = (mant & 1) == 0;
  // At the smallest significand of a binade the lower neighbour is twice as close.
  if (mant == hidden)
    return Decoded{negative, FullDecoded{Kind::Finite, {mant << 2, 1, 2, i16(exp - 2), even}}};
  return Decoded{negative, FullDecoded{Kind::Finite, {mant << 1, 1, 1, i16(exp - 1), even}}};
}

}  // namespace detail

inline Decoded decode(double v) {
  u64 bits;
  __builtin_memcpy(&bits, &v, sizeof bits);
  return detail::decode_bits(bits, 52, 11, 1075);
}

inline Decoded decode(float v) {
  u32 bits;
  __builtin_memcpy(&bits, &v, sizeof bits);
  return detail::decode_bits(bits, 23, 8, 150);
}

inline Decoded decode(F16 v) { return detail::decode_bits(u32(v.bits), 10, 5, 25); }

}  // namespace quon::core::num::flt2dec::decoder
