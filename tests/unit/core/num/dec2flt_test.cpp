/*
 * Feeds decimal text to the 64-, 32- and 16-bit float parsers and compares the results as bit
 * patterns, so that -0, NaN signs and neighbouring values cannot pass for one another. The helpers
 * flatten a parse result into an integer: the 64-bit one maps errors to marker patterns, while the
 * narrow ones record a test failure. Expected values come from literals, from strtod, or, for 16
 * bits, from values and midpoints rebuilt from each pattern and printed in decimal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/num/dec2flt.h"
#include "support/test_sink.h"
#include "support/float_diff.h"

namespace d2f = quon::core::num::dec2flt;
using quon::core::num::F16;
using quon::u16;
using quon::u32;
using quon::u64;

using quon_test::bits64;
using quon_test::bits32;

namespace {

// The parsed bits, or a marker for each error kind.
u64 parse64(const std::string& s) {
  // The markers are also the bits of ordinary doubles (-2^513 and 2^-607), so they can stand for
  // errors as long as no test expects one of those values.
  auto r = d2f::from_str_f64(s.data(), s.size());
  if (r.is_err()) return r.err().kind == d2f::FloatErrorKind::Empty ? 0xE0ull << 56 : 0x1Aull << 56;
  return bits64(r.value());
}
// Must stay equal to the two patterns parse64 returns.
constexpr u64 EMPTY = 0xE0ull << 56, INVALID = 0x1Aull << 56;

// A rejected input fails the test without stopping it; the filler return keeps value() from being
// called on an error.
u32 parse32(const std::string& s) {
  auto r = d2f::from_str_f32(s.data(), s.size());
  EXPECT_TRUE(r.is_ok()) << s;
  return r.is_ok() ? bits32(r.value()) : 0xDEADBEEF;
}
u16 parse16(const std::string& s) {
  auto r = d2f::from_str_f16(s.data(), s.size());
  EXPECT_TRUE(r.is_ok()) << s;
  return r.is_ok() ? r.value().bits : 0xDEAD;
}

u64 strtod_bits(const std::string& s) { return bits64(std::strtod(s.c_str(), nullptr)); }

TEST(ParseFloat, SyntaxAndSpecialValues) {
  struct Row {
    const char* in;
    u64 want;
  } rows[] = {
      {"", EMPTY},          {"+", INVALID},       {"-", INVALID},        {"1e", INVALID},
      {"1e+", INVALID},     {".", INVALID},       {" 1", INVALID},       {"1 ", INVALID},
      {"1_000", INVALID},   {"infin", INVALID},   {"nana", INVALID},     {"e5", INVALID},
      {"1.", bits64(1.0)},  {".5", bits64(0.5)},  {"+7", bits64(7.0)},   {"-0", bits64(-0.0)},
      {"inf", bits64(INFINITY)},  {"INF", bits64(INFINITY)}, {"Infinity", bits64(INFINITY)},
      {"-infinity", bits64(-INFINITY)}, {"nan", 0x7FF8000000000000ull},
      {"NaN", 0x7FF8000000000000ull}, {"-nan", 0xFFF8000000000000ull},
      {"1E3", bits64(1000.0)}, {"1e-3", bits64(0.001)}, {"000123.4500e+2", bits64(12345.0)},
  };
  for (const Row& r : rows) EXPECT_EQ(parse64(r.in), r.want) << '"' << r.in << '"';
}

// 9007199254740993 is 2^53 + 1, a tie that goes to the even 2^53. 2.4e-324 and 2.5e-324 lie on
// either side of half the smallest subnormal, so one becomes 0 and the other rounds up.
TEST(ParseFloat, CorrectlyRoundedHardCases) {
  const char* cases[] = {
      "0.1", "9007199254740993", "2.2250738585072011e-308", "2.2250738585072012e-308",
      "4.9e-324", "2.4e-324", "2.5e-324", "1e400", "-1e400", "1e-400", "1.7976931348623157e308",
      "1.7976931348623158e308", "1.7976931348623159e308", "179769313486231580793728971405301e276",
      // The fast path's one operation must be rounded once (no excess precision).
      "5827327586100196e-9", "9007199254740992e-22", "123456789e30", "1e23", "8.98846567431158e307",
      "7.2057594037927933e16", "1448997445238699", "4503599627370497.5", "0.000000000000000000001",
      "9.999999999999999e22", "2.47032822920623272e-324", "6.631236846766476e-316",
      "3.0e-44", "1090544144181609348835077142190",
  };
  for (const char* c : cases) EXPECT_EQ(parse64(c), strtod_bits(c)) << c;
}

TEST(ParseFloat, ExponentDigitsNeverOverflow) {
  std::string one = "1e" + std::string(29, '0') + "1";
  EXPECT_EQ(parse64(one), bits64(10.0));
  EXPECT_EQ(parse64("1e" + std::string(30, '9')), bits64(INFINITY));
  EXPECT_EQ(parse64("1e-" + std::string(30, '9')), bits64(0.0));
  // The zero mantissa has to win over the huge exponent, or this would become infinity.
  EXPECT_EQ(parse64("0e" + std::string(30, '9')), bits64(0.0));
}

TEST(ParseFloat, LongInputsKeepTheirValue) {
  // Many digits balanced by the exponent: the saturated exponent must not win.
  EXPECT_EQ(parse64("1" + std::string(700000, '0') + "e-700000"), bits64(1.0));
  EXPECT_EQ(parse64("0." + std::string(700000, '0') + "1e700001"), bits64(1.0));
  // An exact tie stays a tie to even ...
  EXPECT_EQ(parse64("9007199254740993"), bits64(9007199254740992.0));
  // The appended zeros do not change the value, so dropping them must not count as a non-zero
  // remainder.
  EXPECT_EQ(parse64("9007199254740993" + std::string(700000, '0') + "e-700000"),
            bits64(9007199254740992.0));
  // ... until a non-zero digit past the 768 kept ones breaks it upward.
  std::string past = "9007199254740993." + std::string(783, '0') + "1";
  // The final 1 is digit 800, and it alone lifts the value above the tie.
  EXPECT_EQ(parse64(past), bits64(9007199254740994.0));
  // A 1000-digit mantissa over e-1000.
  std::string thousand = "1" + std::string(999, '3') + "e-1000";
  EXPECT_EQ(parse64(thousand), strtod_bits(thousand));
}

// The 32-bit input next to 1 + 2^-24 exceeds that tie by about 1e-19, less than a double can show:
// going through 64 bits would land on the tie and then on 1.0.
TEST(ParseFloat, NarrowTypesRoundInTheirOwnFormat) {
  EXPECT_EQ(parse32("16777217"), bits32(16777216.0f));
  EXPECT_EQ(parse32("3.4028236e38"), bits32(INFINITY));
  EXPECT_EQ(parse32("0.1"), bits32(0.1f));
  // Rounding through f64 first would give the wrong neighbour here.
  EXPECT_EQ(parse32("1.00000005960464477550"), 0x3F800001u);
  EXPECT_EQ(parse32("7.006492321624085354618e-46"), 0u);  // half the smallest subnormal
  // 2^-150 lies between this literal and the one before it, which differ in the last digit.
  EXPECT_EQ(parse32("7.006492321624085354619e-46"), 1u);
  EXPECT_EQ(parse16("65504"), 0x7BFF);
  // 65520 is midway between 65504, whose significand is odd, and 65536, so the tie goes up to
  // infinity.
  EXPECT_EQ(parse16("65520"), 0x7C00);
  EXPECT_EQ(parse16("65519.99"), 0x7BFF);
  EXPECT_EQ(parse16("1"), 0x3C00);
  EXPECT_EQ(parse16("-2"), 0xC000);
  EXPECT_EQ(parse16("0.1"), 0x2E66);
  EXPECT_EQ(parse16("5.960464477539063e-8"), 0x0001);  // smallest subnormal
  EXPECT_EQ(parse16("2.98023223876953125e-8"), 0x0000);  // exactly half of it: even
  EXPECT_EQ(parse16("2.98023223876953126e-8"), 0x0001);
  EXPECT_EQ(parse16("1.00048828125"), 0x3C00);            // tie between 1 and 1+2^-10
  EXPECT_EQ(parse16("1.00048828125000000000001"), 0x3C01);
}

// Every 16-bit value, and the midpoints around it, against their exact decimal expansions
// (f64 holds every 16-bit value and midpoint exactly, and %.80f prints them exactly).
TEST(ParseFloat, EveryF16ValueAndMidpoint) {
  // Subnormals are m * 2^-24, normals (m + 1024) * 2^(e - 25): 0x3C00 has e = 15 and m = 0, giving
  // 1024 * 2^-10 = 1.
  auto f16_value = [](u16 h) {
    int e = (h >> 10) & 0x1F;
    double m = h & 0x3FF;
    double v = e == 0 ? std::ldexp(m, -24) : std::ldexp(m + 1024, e - 25);
    return (h & 0x8000) ? -v : v;
  };
  char buf[128];
  for (u32 h = 0; h < 0x7C00; ++h) {
    double v = f16_value(u16(h));
    std::snprintf(buf, sizeof buf, "%.80f", v);
    ASSERT_EQ(parse16(buf), h) << buf;
    double next = h + 1 < 0x7C00 ? f16_value(u16(h + 1)) : 65536.0;  // past the largest: infinity
    double mid = (v + next) / 2;
    std::snprintf(buf, sizeof buf, "%.80f", mid);
    // Neighbouring values have consecutive patterns, even across a binade, so the low bit of the
    // pattern decides the tie.
    u16 even = (h & 1) ? u16(h + 1) : u16(h);
    ASSERT_EQ(parse16(buf), even) << "midpoint " << buf;
    // Just above and below the midpoint.
    ASSERT_EQ(parse16(std::string(buf) + "1"), u16(h + 1)) << buf;
    // Seventeen significant digits identify a double, so the printed text stays below the
    // midpoint.
    std::snprintf(buf, sizeof buf, "%.17g", std::nextafter(mid, 0.0));
    ASSERT_EQ(parse16(buf), u16(h)) << buf;
  }
}

TEST(ParseFloatError, TextsArePadded) {
  using quon_test::format_with;
  d2f::ParseFloatError e{d2f::FloatErrorKind::Empty};
  EXPECT_EQ(format_with(&d2f::display_parse_float_error, e, {}),
            "cannot parse float from empty string");
  d2f::ParseFloatError i{d2f::FloatErrorKind::Invalid};
  EXPECT_EQ(format_with(&d2f::display_parse_float_error, i, {.width = 23}),
            "invalid float literal  ");
}

}  // namespace
