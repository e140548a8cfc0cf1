// Shared pieces of float parsing: the biased result and the eight-digits-at-a-time reads.
//
// `BiasedFp` is a result before it becomes bits: the stored fraction `m` and the biased
// exponent `p_biased` (0 with m = 0 is zero, the type's all-ones exponent is infinity, -1
// means "not decided here, take the slower path").
//
//   u64 v = read_u64(p);
//   if (is_8digits(v)) mantissa = mantissa * 100000000 + parse_8digits(v);
#pragma once

#include "core/types.h"

namespace quon::core::num::dec2flt::common {

struct BiasedFp {
  u64 m;
  i32 p_biased;

  static constexpr BiasedFp zero_pow2(i32 e) { return BiasedFp{0, e}; }
  constexpr bool operator==(const BiasedFp&) const = default;
};

// Eight bytes, the first in the low byte.
inline u64 read_u64(const u8* p) {
  u64 v;
  __builtin_memcpy(&v, p, 8);
  return v;
}

// All eight bytes are ASCII digits.
constexpr bool is_8digits(u64 v) {
  u64 a = v + 0x4646464646464646ull;
  u64 b = v - 0x3030303030303030ull;
  return ((a | b) & 0x8080808080808080ull) == 0;
}

// The value of four ASCII digits in a 32-bit word (first digit in the low byte): digit
// pairs first, then the two pairs.
constexpr u32 parse_4digits(u32 v) {
  v -= 0x30303030u;
  v = v * 10 + (v >> 8);  // byte 0: first pair, byte 2: second pair
  return (v & 0xFF) * 100 + ((v >> 16) & 0xFF);
}

// The value of eight ASCII digits (first digit most significant), in 32-bit halves so the
// target's word operations do it without 64-bit products.
constexpr u32 parse_8digits(u64 v) {
  return parse_4digits(u32(v)) * 10000 + parse_4digits(u32(v >> 32));
}
static_assert(parse_8digits(0x3837363534333231ull) == 12345678);
static_assert(parse_8digits(0x3030303030303030ull) == 0);
static_assert(parse_8digits(0x3939393939393939ull) == 99999999);

// Exponents beyond this many digits of any input cannot be undone by the digits, so an
// explicit exponent stops growing here. It is far above the longest possible input, so
// the digit count never outweighs a saturated exponent (2^40; the sums stay far inside
// 64 bits).
inline constexpr i64 EXPONENT_SATURATION = i64(1) << 40;

}  // namespace quon::core::num::dec2flt::common
