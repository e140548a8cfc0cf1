/*
 * Checks 128-bit arithmetic on edge values and on random inputs from fixed seeds, so a failure
 * repeats. Products are compared with a bit-by-bit multiplication; divisions are checked by
 * rebuilding the dividend from quotient and remainder, which relies on `mul_lo` and `add`. U128
 * values are written low half first.
 */
#include "core/internal/u128.h"

#include <gtest/gtest.h>

#include <random>

namespace w = quon::core::internal::u128;
using quon::U128;
using quon::u32;
using quon::u64;

namespace {

// Bit-serial shift-and-add product, sharing nothing with the four-partial-products method.
U128 slow_mul(u64 a, u64 b) {
  U128 acc{0, 0};
  // Doubling before each conditional add gives bit i of `b` the weight 2^i: for b = 5 the last
  // steps leave a, 2a, then 5a.
  for (int i = 63; i >= 0; --i) {
    acc = w::shl(acc, 1);
    if ((b >> i) & 1) acc = w::add(acc, U128{a, 0});
  }
  return acc;
}

U128 random_u128(std::mt19937_64& rng) {
  // Every bit length is as likely as any other.
  unsigned bits = unsigned(rng() % 129);
  U128 v{rng(), rng()};
  // A shift by the whole width is outside shr's range (as for the built-in shifts).
  if (bits == 0) return U128{0, 0};
  return bits == 128 ? v : w::shr(v, 128 - bits);
}

TEST(U128, ProductsOfHalvesMatchShiftAndAdd) {
  std::mt19937_64 rng(7);
  const u64 edges[] = {0, 1, 0xFFFFFFFFull, 0x100000000ull, ~0ull, ~0ull - 1};
  for (u64 a : edges)
    for (u64 b : edges) ASSERT_EQ(w::mul_64x64(a, b), slow_mul(a, b)) << a << " " << b;
  for (int i = 0; i < 20000; ++i) {
    // The random shifts vary the operand lengths, so products with a small or empty high half
    // occur as well.
    u64 a = rng() >> (rng() % 64), b = rng() >> (rng() % 64);
    ASSERT_EQ(w::mul_64x64(a, b), slow_mul(a, b)) << a << " " << b;
  }
  // (2^128 - 1)^2 = 2^256 - 2^129 + 1: high half 2^128 - 2.
  EXPECT_EQ(w::mul_hi(U128{~0ull, ~0ull}, U128{~0ull, ~0ull}), (U128{~0ull - 1, ~0ull}));
}

TEST(U128, DivisionByTenToTheSixteenIsExact) {
  std::mt19937_64 rng(8);
  for (int i = 0; i < 50000; ++i) {
    U128 n = i == 0 ? U128{~0ull, ~0ull} : random_u128(rng);
    w::DivRem16 d = w::divrem_1e16(n);
    // The remainder bound and the identity below belong together: only both of them fix a single
    // quotient.
    ASSERT_LT(d.rem, w::TEN_16);
    ASSERT_EQ(w::add(w::mul_lo(d.quot, U128{w::TEN_16, 0}), U128{d.rem, 0}), n);
    // The general division agrees.
    w::DivRem g = w::divrem(n, U128{w::TEN_16, 0});
    ASSERT_EQ(g.quot, d.quot);
  }
  // 2^128 - 1 = 34028236692093846346337 * 10^16 + 4607431768211455.
  w::DivRem16 top = w::divrem_1e16(U128{~0ull, ~0ull});
  EXPECT_EQ(top.quot, (U128{12440620173433166433ull, 1844}));
  EXPECT_EQ(top.rem, 4607431768211455ull);
}

TEST(U128, GeneralAndSmallDivisionKeepTheIdentity) {
  std::mt19937_64 rng(9);
  for (int i = 0; i < 20000; ++i) {
    U128 n = random_u128(rng), d = random_u128(rng);
    if (w::is_zero(d)) continue;
    w::DivRem qr = w::divrem(n, d);
    ASSERT_TRUE(w::lt(qr.rem, d));
    ASSERT_EQ(w::add(w::mul_lo(qr.quot, d), qr.rem), n);
    // Setting the low bit keeps the divisor from being zero.
    u32 s = u32(rng() >> (rng() % 32)) | 1;
    w::DivRemSmall sm = w::divrem_u32(n, s);
    ASSERT_LT(sm.rem, s);
    ASSERT_EQ(w::add(w::mul_lo(sm.quot, U128{s, 0}), U128{sm.rem, 0}), n);
  }
}

TEST(U128, CheckedMultiplyAddReportsOverflowExactly) {
  U128 max{~0ull, ~0ull};
  // (2^128 - 1) / 10 = 34028236692093846346337460743176821145, remainder 5.
  U128 tenth = w::divrem_u32(max, 10).quot;
  // tenth * 10 + 5 is exactly the maximum, so adding 6 overflows in the addition, and (tenth + 1)
  // * 10 already overflows in the multiplication.
  EXPECT_FALSE(w::mul_add_small(tenth, 10, 5).overflow);
  EXPECT_EQ(w::mul_add_small(tenth, 10, 5).value, max);
  EXPECT_TRUE(w::mul_add_small(tenth, 10, 6).overflow);
  EXPECT_TRUE(w::mul_add_small(w::add(tenth, U128{1, 0}), 10, 0).overflow);
  EXPECT_TRUE(w::mul_add_small(U128{0, 1ull << 63}, 2, 0).overflow);
  // The result is 36 * 2^64 - 1: the low half carries into the high half, yet nothing leaves 128
  // bits.
  EXPECT_FALSE(w::mul_add_small(U128{~0ull, 0}, 36, 35).overflow);
}

TEST(U128, PowersOfTenAndTheirLogarithm) {
  U128 p{1, 0};
  for (u32 k = 0; k < w::POW10_COUNT; ++k) {
    ASSERT_EQ(w::POW10.v[k], p) << k;
    ASSERT_EQ(w::log10_floor(p), k);
    if (k > 0) ASSERT_EQ(w::log10_floor(w::sub(p, U128{1, 0})), k - 1);
    // 8p + 2p = 10p, so the table is checked without using the multiplication.
    p = w::add(w::shl(p, 3), w::shl(p, 1));
  }
  // Zero has no logarithm; the function returns 0 for it.
  EXPECT_EQ(w::log10_floor(U128{0, 0}), 0u);
  EXPECT_EQ(w::log10_floor(U128{~0ull, ~0ull}), 38u);
}

}  // namespace
