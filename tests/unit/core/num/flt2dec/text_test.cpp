// The text layouts against the parts layouts: the same bytes for every value that fits
// the text capacity, and no text exactly when the parts are longer.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/num/flt2dec.h"

namespace flt2dec = quon::core::num::flt2dec;
using quon::usize;
using quon::u8;
using quon::u16;
using quon::u32;
using quon::u64;
using quon::core::num::F16;
using quon::core::num::fmt::Formatted;
using quon::core::num::fmt::Part;

namespace {

// Flattens the parts into one string so both layouts can be compared byte for byte. 2048 bytes
// leave ample room: the longest plain forms here, such as the largest double with its 309 digits,
// need a few hundred.
std::string render(const Formatted& f) {
  char big[2048];
  auto n = f.write(big, sizeof big);
  EXPECT_TRUE(n.is_some());
  return std::string(big, *n);
}

template <class T>
void expect_same(T v) {
  // Starts at zero because T may be narrower than 8 bytes; the bytes that memcpy doesn't reach
  // would otherwise put garbage in the trace.
  u64 bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  SCOPED_TRACE(::testing::Message() << "bits 0x" << std::hex << bits);
  for (flt2dec::Sign sign : {flt2dec::Sign::Minus, flt2dec::Sign::MinusPlus}) {
    for (usize frac : {0u, 1u, 3u}) {
      u8 buf[flt2dec::MAX_SIG_DIGITS];
      Part parts[4];
      std::string want = render(flt2dec::to_shortest_str(v, sign, frac, buf, parts));
      char text[flt2dec::TEXT_CAP + flt2dec::TEXT_SLACK];
      auto got = flt2dec::to_shortest_text(v, sign, frac, text);
      // The length of the parts text decides which result is right. TEXT_SLACK only enlarges the
      // array and doesn't raise the limit.
      if (want.size() > flt2dec::TEXT_CAP) {
        EXPECT_TRUE(got.is_none()) << want;
      } else {
        ASSERT_TRUE(got.is_some()) << want;
        EXPECT_EQ(std::string(text, *got), want);
      }
    }
    // No length branch here: at most 17 digits, a sign, a point and an exponent such as e-324 come
    // to 24 bytes.
    for (bool upper : {false, true}) {
      u8 buf[flt2dec::MAX_SIG_DIGITS];
      Part parts[6];
      std::string want = render(flt2dec::to_shortest_exp_str(v, sign, 0, 0, upper, buf, parts));
      char text[flt2dec::TEXT_CAP + flt2dec::TEXT_SLACK];
      auto got = flt2dec::to_shortest_exp_text(v, sign, upper, text);
      ASSERT_TRUE(got.is_some()) << want;
      EXPECT_EQ(std::string(text, *got), want);
    }
  }
}

template <class T>
T from_bits(u64 b) {
  T v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

}  // namespace

TEST(ShortestText, MatchesPartsAtTheLayoutBoundaries) {
  using L = std::numeric_limits<double>;
  // Each layout branch, the longest digit runs, the capacity edge (1e62 and 1e63 need
  // 63 and 64 bytes, -1e63 and 1e-62 with a fraction go past it) and the specials.
  for (double v : {0.0, -0.0, 1.0, 0.5, 0.1, 1e-7, 123.456, 1e15, 1e16, 1e21, 1e62, 1e63,
                   -1e63, 1e64, 1e-60, 1e-61, 1e-62, 1.2345678901234567e-40, 0.30000000000000004,
                   L::max(), L::min(), L::denorm_min(), -L::denorm_min(), L::infinity(),
                   -L::infinity(), L::quiet_NaN()})
    expect_same(v);
  using LF = std::numeric_limits<float>;
  for (float v : {0.0f, 1.0f, 0.1f, 16777216.0f, 3.4e38f, LF::max(), LF::min(), LF::denorm_min(),
                  -LF::infinity(), LF::quiet_NaN()})
    expect_same(v);
  // Zero, the smallest subnormal, one, the largest finite value, infinity and a negative NaN of
  // the 16-bit format.
  for (u16 h : {u16(0x0000), u16(0x0001), u16(0x3C00), u16(0x7BFF), u16(0x7C00), u16(0xFE00)})
    expect_same(F16{h});
}

TEST(ShortestText, MatchesPartsOnRandomBits) {
  // The fixed seed makes a failure repeat. NaN and infinity patterns aren't filtered out, so they
  // are compared too.
  std::mt19937_64 rng(77);
  for (int i = 0; i < 20000; ++i) {
    u64 b = rng();
    expect_same(from_bits<double>(b));
    expect_same(from_bits<float>(u32(b)));
    // Takes the top 16 bits, which the float above doesn't use.
    expect_same(F16{u16(b >> 48)});
  }
}
