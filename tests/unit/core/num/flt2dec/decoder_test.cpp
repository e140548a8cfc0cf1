/*
 * Checks how a float is split into a sign, a kind and, for finite non-zero values, an integer
 * mantissa with a binary exponent. The value is mant * 2^exp, and minus and plus give the distance
 * to each end of its rounding interval in the same unit. Expected numbers are written out by hand
 * for each of the three widths.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/num/flt2dec/decoder.h"

namespace decoder = quon::core::num::flt2dec::decoder;
using quon::core::num::F16;
using quon::u16;
using quon::u32;
using quon::u64;

namespace {

struct Want {
  u64 mant, minus, plus;
  int exp;
  bool inclusive;
};

// The kind is checked with a fatal assertion first, because the finite fields are meaningful for
// that kind alone. A failure there leaves this helper, not the calling test.
void expect_finite(decoder::Decoded d, bool negative, Want w) {
  ASSERT_EQ(d.full.kind, decoder::Kind::Finite);
  EXPECT_EQ(d.negative, negative);
  EXPECT_EQ(d.full.finite.mant, w.mant);
  EXPECT_EQ(d.full.finite.minus, w.minus);
  EXPECT_EQ(d.full.finite.plus, w.plus);
  EXPECT_EQ(d.full.finite.exp, w.exp);
  EXPECT_EQ(d.full.finite.inclusive, w.inclusive);
}

TEST(Decode, IntervalsOfEachType) {
  // 1.0 starts a binade: the lower neighbour is twice as close.
  expect_finite(decoder::decode(1.0), false, {u64(1) << 54, 1, 2, -54, true});
  expect_finite(decoder::decode(-1.5), true, {3ull << 52, 1, 1, -53, true});
  // 2 * 2^-1075 is 2^-1074. There is no finer binade below, so both distances are equal.
  expect_finite(decoder::decode(std::numeric_limits<double>::denorm_min()), false,
                {2, 1, 1, -1075, true});
  // An odd significand excludes the interval's ends.
  expect_finite(decoder::decode(1.0 + 0x1p-52), false, {(1ull << 53) + 2, 1, 1, -53, false});
  expect_finite(decoder::decode(1.0f), false, {u64(1) << 25, 1, 2, -25, true});
  expect_finite(decoder::decode(std::numeric_limits<float>::denorm_min()), false,
                {2, 1, 1, -150, true});
  expect_finite(decoder::decode(F16{0x3C00}), false, {u64(1) << 12, 1, 2, -12, true});  // 1.0
  expect_finite(decoder::decode(F16{0x8001}), true, {2, 1, 1, -25, true});  // -2^-24
  // 0x7FF is odd, and 4094 * 2^4 = 65504.
  expect_finite(decoder::decode(F16{0x7BFF}), false, {0x7FF << 1, 1, 1, 4, false});  // 65504
}

TEST(Decode, SpecialValuesKeepTheirSign) {
  EXPECT_EQ(decoder::decode(0.0).full.kind, decoder::Kind::Zero);
  EXPECT_TRUE(decoder::decode(-0.0).negative);
  EXPECT_EQ(decoder::decode(-std::numeric_limits<double>::infinity()).full.kind,
            decoder::Kind::Infinite);
  // A signalling NaN is read by its bits, never loaded through the FPU.
  u64 snan = 0x7FF0000000000001ull;
  double d;
  std::memcpy(&d, &snan, 8);
  EXPECT_EQ(decoder::decode(d).full.kind, decoder::Kind::Nan);
  // Sign bit set, exponent all ones and a non-zero fraction: a negative NaN, whose sign must
  // survive too.
  u32 fnan = 0xFF800001u;
  float f;
  std::memcpy(&f, &fnan, 4);
  EXPECT_EQ(decoder::decode(f).full.kind, decoder::Kind::Nan);
  EXPECT_TRUE(decoder::decode(f).negative);
  EXPECT_EQ(decoder::decode(F16{0x7C00}).full.kind, decoder::Kind::Infinite);
  EXPECT_EQ(decoder::decode(F16{0x7E00}).full.kind, decoder::Kind::Nan);
  EXPECT_EQ(decoder::decode(F16{0x8000}).full.kind, decoder::Kind::Zero);
}

}  // namespace
