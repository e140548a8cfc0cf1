// 128-bit unsigned arithmetic on the two-halves `U128`, written out by hand: i686 has no
// native 128-bit integer, and the library links no helper that would supply one.
//
// Integer formatting and parsing, and later the float digit generators, need the same
// handful of operations: a 64x64->128 product, the high half of a 128x128 product (for
// division by an invariant constant), carries, shifts, comparison and a few divisions. They
// are all here, once. Every operation is constexpr so tables (the powers of ten up to
// 10^38) are built during compilation; nothing here panics or allocates.
//
//   U128 p = u128::mul_64x64(a, b);                  // full product
//   u128::DivRem16 d = u128::divrem_1e16(n);          // n = d.quot * 10^16 + d.rem
//   if (u128::lt(x, u128::POW10[38])) ...
#pragma once

#include "core/types.h"

namespace quon::core::internal::u128 {

constexpr U128 from_u64(u64 v) { return U128{v, 0}; }
constexpr bool is_zero(U128 a) { return (a.lo | a.hi) == 0; }
constexpr bool fits_u64(U128 a) { return a.hi == 0; }

constexpr bool lt(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }
constexpr bool le(U128 a, U128 b) { return !lt(b, a); }

constexpr U128 add(U128 a, U128 b) {
  u64 lo = a.lo + b.lo;
  return U128{lo, a.hi + b.hi + (lo < a.lo)};
}
constexpr U128 sub(U128 a, U128 b) { return U128{a.lo - b.lo, a.hi - b.hi - (a.lo < b.lo)}; }
// Two's-complement negation: the magnitude of a negative 128-bit value, and back.
constexpr U128 neg(U128 a) { return sub(U128{0, 0}, a); }

constexpr U128 shr(U128 a, unsigned s) {
  if (s == 0) return a;
  if (s >= 64) return U128{a.hi >> (s - 64), 0};
  return U128{(a.lo >> s) | (a.hi << (64 - s)), a.hi >> s};
}
constexpr U128 shl(U128 a, unsigned s) {
  if (s == 0) return a;
  if (s >= 64) return U128{0, a.lo << (s - 64)};
  return U128{a.lo << s, (a.hi << s) | (a.lo >> (64 - s))};
}

// Full 128-bit product of two 64-bit values from four 32x32->64 products (each one
// machine multiply on i686).
constexpr U128 mul_64x64(u64 a, u64 b) {
  u64 a0 = u32(a), a1 = a >> 32, b0 = u32(b), b1 = b >> 32;
  u64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // The middle column cannot overflow: each term is below 2^32 or a 64-bit half of one.
  u64 mid = (p00 >> 32) + u32(p01) + u32(p10);
  return U128{(mid << 32) | u32(p00), p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32)};
}

// Low 128 bits of a * b (the product modulo 2^128).
constexpr U128 mul_lo(U128 a, U128 b) {
  U128 p = mul_64x64(a.lo, b.lo);
  p.hi += a.lo * b.hi + a.hi * b.lo;
  return p;
}

// High 128 bits of the 256-bit product a * b.
constexpr U128 mul_hi(U128 a, U128 b) {
  U128 ll = mul_64x64(a.lo, b.lo);
  U128 lh = mul_64x64(a.lo, b.hi);
  U128 hl = mul_64x64(a.hi, b.lo);
  U128 hh = mul_64x64(a.hi, b.hi);
  // Bits 64..127 of the product collect three terms; their carries go upwards.
  U128 mid = add(add(from_u64(ll.hi), from_u64(lh.lo)), from_u64(hl.lo));
  return add(add(hh, from_u64(lh.hi)), add(from_u64(hl.hi), from_u64(mid.hi)));
}

// a * m + add, or nothing when the result does not fit 128 bits. For parsing, where m is
// the radix and add a digit.
struct Checked {
  U128 value;
  bool overflow;
};
constexpr Checked mul_add_small(U128 a, u32 m, u32 addend) {
  U128 lo = mul_64x64(a.lo, m);
  U128 hi = mul_64x64(a.hi, m);
  // a.hi * m must fit 64 bits, and adding lo.hi to it must not carry out.
  u64 top = hi.lo + lo.hi;
  bool overflow = hi.hi != 0 || top < hi.lo;
  U128 r{lo.lo, top};
  U128 s = add(r, from_u64(addend));
  overflow = overflow || lt(s, r);
  return Checked{s, overflow};
}

// Quotient and remainder of a division by a 32-bit divisor, one 64/32 step per word.
struct DivRemSmall {
  U128 quot;
  u32 rem;
};
constexpr DivRemSmall divrem_u32(U128 n, u32 d) {
  u64 w3 = n.hi >> 32, w2 = u32(n.hi), w1 = n.lo >> 32, w0 = u32(n.lo);
  u64 q3 = w3 / d, r = w3 % d;
  u64 x = (r << 32) | w2;
  u64 q2 = x / d;
  r = x % d;
  x = (r << 32) | w1;
  u64 q1 = x / d;
  r = x % d;
  x = (r << 32) | w0;
  u64 q0 = x / d;
  r = x % d;
  return DivRemSmall{U128{(q1 << 32) | q0, (q3 << 32) | q2}, u32(r)};
}

// n = quot * 10^16 + rem with rem < 10^16, by one multiplication with the rounded-up
// reciprocal 2^179 / 10^16 instead of a 128-bit division.
struct DivRem16 {
  U128 quot;
  u64 rem;
};
inline constexpr u64 TEN_16 = 10'000'000'000'000'000ull;
inline constexpr U128 RECIP_1E16{0xD30BAF9A1E626A6Dull, 0x39A5652FB1137856ull};
constexpr DivRem16 divrem_1e16(U128 n) {
  if (n.hi == 0 && n.lo < TEN_16) return DivRem16{U128{0, 0}, n.lo};
  U128 q = shr(mul_hi(n, RECIP_1E16), 51);
  // q < 2^76, so q * 10^16 fits and the remainder is below 10^16.
  U128 back = mul_lo(q, from_u64(TEN_16));
  return DivRem16{q, sub(n, back).lo};
}

// General division by shift and subtract. Only the rare paths use it (rounding a 128-bit
// exponent coefficient); decimal output never does.
struct DivRem {
  U128 quot;
  U128 rem;
};
constexpr DivRem divrem(U128 n, U128 d) {
  if (d.hi == 0 && (d.lo >> 32) == 0) {
    DivRemSmall s = divrem_u32(n, u32(d.lo));
    return DivRem{s.quot, from_u64(s.rem)};
  }
  if (lt(n, d)) return DivRem{U128{0, 0}, n};
  // Align the divisor's top bit with the dividend's, then one quotient bit per step.
  int shift = (n.hi ? 127 - __builtin_clzll(n.hi) : 63 - __builtin_clzll(n.lo)) -
              (d.hi ? 127 - __builtin_clzll(d.hi) : 63 - __builtin_clzll(d.lo));
  U128 q{0, 0};
  U128 r = n;
  U128 dd = shl(d, unsigned(shift));
  for (int i = shift; i >= 0; --i) {
    q = shl(q, 1);
    if (le(dd, r)) {
      r = sub(r, dd);
      q.lo |= 1;
    }
    dd = shr(dd, 1);
  }
  return DivRem{q, r};
}

// 10^0 ... 10^38: every power of ten that fits 128 bits.
inline constexpr usize POW10_COUNT = 39;
struct Pow10Table {
  U128 v[POW10_COUNT];
};
constexpr Pow10Table make_pow10() {
  Pow10Table t{};
  t.v[0] = U128{1, 0};
  for (usize i = 1; i < POW10_COUNT; ++i) t.v[i] = mul_lo(t.v[i - 1], U128{10, 0});
  return t;
}
inline constexpr Pow10Table POW10 = make_pow10();
static_assert(POW10.v[19] == U128{10'000'000'000'000'000'000ull, 0});
static_assert(POW10.v[38] == U128{0x098A224000000000ull, 0x4B3B4CA85A86C47Aull});

// Number of decimal digits minus one (0 for 0): the decimal logarithm rounded down.
constexpr u32 log10_floor(U128 n) {
  u32 lo = 0, hi = POW10_COUNT - 1;
  if (le(POW10.v[hi], n)) return hi;
  // Invariant: 10^lo <= max(n, 1) < 10^hi.
  while (hi - lo > 1) {
    u32 mid = (lo + hi) / 2;
    if (le(POW10.v[mid], n))
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace quon::core::internal::u128
