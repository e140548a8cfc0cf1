// `Fp`: a 64-bit significand with a binary exponent, the working number of the fast
// digit generator.
//
// The value is f * 2^e. `mul` keeps the upper 64 bits of the 128-bit product, rounded to
// nearest on the next bit, so a product is off by less than one unit in the last place;
// the generators account for that error.
//
//   Fp v = Fp{mant, exp}.normalize();   // top bit of f set
//   Fp w = v.mul(cached);                // w.e == v.e + cached.e + 64
#pragma once

#include "core/types.h"

namespace quon::core::num::diy_float {

struct Fp {
  u64 f;
  i16 e;

  constexpr Fp mul(Fp other) const {
    constexpr u64 MASK = 0xFFFFFFFFu;
    u64 a = f >> 32, b = f & MASK, c = other.f >> 32, d = other.f & MASK;
    u64 ac = a * c, bc = b * c, ad = a * d, bd = b * d;
    u64 tmp = (bd >> 32) + (ad & MASK) + (bc & MASK) + (u64(1) << 31);
    return Fp{ac + (ad >> 32) + (bc >> 32) + (tmp >> 32), i16(e + other.e + 64)};
  }

  // mul for an f whose low word is zero: the two partial products that remain, rounded
  // the same way, so the result equals mul's.
  constexpr Fp mul_high_word(Fp other) const {
    u64 a = f >> 32;
    u64 ac = a * (other.f >> 32), ad = a * (other.f & 0xFFFFFFFFu);
    return Fp{ac + ((ad + (u64(1) << 31)) >> 32), i16(e + other.e + 64)};
  }

  // Shifts f left until its top bit is set. f must not be zero.
  constexpr Fp normalize() const {
    int lz = __builtin_clzll(f);
    return Fp{f << lz, i16(e - lz)};
  }

  // The same value with exponent `to`, which must not exceed e; no bits may be lost.
  constexpr Fp normalize_to(i16 to) const { return Fp{f << (e - to), to}; }
};

static_assert(Fp{0xFFFFFFFF00000000ull, 0}.mul_high_word(Fp{~0ull, 0}).f ==
                  Fp{0xFFFFFFFF00000000ull, 0}.mul(Fp{~0ull, 0}).f &&
              Fp{0x8000000100000000ull, 0}.mul_high_word(Fp{0xCCCCCCCD80000000ull, 0}).f ==
                  Fp{0x8000000100000000ull, 0}.mul(Fp{0xCCCCCCCD80000000ull, 0}).f);

}  // namespace quon::core::num::diy_float
