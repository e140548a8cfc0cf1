#include "core/num/flt2dec/decoder.h"

namespace quon::core::num::flt2dec::decoder {

namespace {

// One routine for the three formats: `frac_bits` stored fraction bits, `exp_bits`
// exponent bits, `bias_plus_frac` = bias + frac_bits.
// The bits are held in a word of the format's own width (the fields of f32 and F16 are
// then split with 32-bit operations).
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

}  // namespace

Decoded decode(double v) {
  u64 bits;
  __builtin_memcpy(&bits, &v, sizeof bits);
  return decode_bits(bits, 52, 11, 1075);
}

Decoded decode(float v) {
  u32 bits;
  __builtin_memcpy(&bits, &v, sizeof bits);
  return decode_bits(bits, 23, 8, 150);
}

Decoded decode(F16 v) { return decode_bits(u32(v.bits), 10, 5, 25); }

}  // namespace quon::core::num::flt2dec::decoder
