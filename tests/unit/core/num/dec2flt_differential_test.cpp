// Parsing against the C library's correctly rounded strtod/strtof, on generated inputs.
//
// Each test runs a bounded number of inputs by default; QUON_FLOAT_DIFF_SCALE=N multiplies
// the count (docs/ARCHITECTURE.md, "Float text: the long differential run").
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/num/dec2flt.h"
#include "support/float_diff.h"

namespace d2f = quon::core::num::dec2flt;
using quon::u32;
using quon::u64;

using quon_test::bits64;
using quon_test::bits32;

namespace {

// Ours accepts exactly the strings strtod consumes whole, with the same bits; likewise
// for strtof.
void expect_same(const std::string& s) {
  char* end = nullptr;
  double want = std::strtod(s.c_str(), &end);
  bool whole = !s.empty() && end == s.c_str() + s.size();
  auto got = d2f::from_str_f64(s.data(), s.size());
  ASSERT_EQ(got.is_ok(), whole) << '"' << s << '"';
  if (whole) {
    ASSERT_EQ(bits64(got.value()), bits64(want)) << s;
  }
  float want32 = std::strtof(s.c_str(), &end);
  auto got32 = d2f::from_str_f32(s.data(), s.size());
  ASSERT_EQ(got32.is_ok(), whole) << s;
  if (whole) {
    ASSERT_EQ(bits32(got32.value()), bits32(want32)) << s;
  }
}

TEST(ParseDifferential, RandomStrings) {
  std::mt19937_64 rng(99);
  const char alphabet[] = "0123456789012345678901234567890123456789.eE+-";
  for (long i = 0; i < 100000 * quon_test::diff_scale(); ++i) {
    std::string s;
    int len = 1 + int(rng() % 30);
    for (int k = 0; k < len; ++k) s += alphabet[rng() % (sizeof alphabet - 1)];
    expect_same(s);
  }
}

TEST(ParseDifferential, ShortestAndLongForms) {
  std::mt19937_64 rng(5);
  char buf[1200];
  for (long i = 0; i < 20000 * quon_test::diff_scale(); ++i) {
    u64 b = rng();
    double v;
    std::memcpy(&v, &b, 8);
    if (!std::isfinite(v)) continue;
    for (const char* fmt : {"%.17g", "%.16g", "%.20e", "%.3e"}) {
      std::snprintf(buf, sizeof buf, fmt, v);
      expect_same(buf);
    }
    std::snprintf(buf, sizeof buf, "%.800e", v);  // 800 digits
    expect_same(buf);
  }
}

TEST(ParseDifferential, NearAndPastMidpoints) {
  std::mt19937_64 rng(17);
  char buf[1300];
  for (long i = 0; i < 4000 * quon_test::diff_scale(); ++i) {
    u64 b = rng() >> (rng() % 2 ? 1 : 12);  // many subnormals and small values too
    double v;
    std::memcpy(&v, &b, 8);
    if (!std::isfinite(v)) continue;
    // The midpoint to the next double, exact in 64-bit long double and printed exactly.
    long double mid = ((long double)v + (long double)std::nextafter(v, INFINITY)) / 2;
    std::snprintf(buf, sizeof buf, "%.1100Le", mid);
    std::string m = buf;
    std::string mant = m.substr(0, m.find('e'));
    std::string exp = m.substr(m.find('e'));
    while (mant.back() == '0') mant.pop_back();
    expect_same(mant + exp);                                      // exact tie
    expect_same(mant + std::string(800, '0') + "1" + exp);        // decided past digit 768
    std::string below = mant;
    below.back() = char(below.back() - 1);
    expect_same(below + std::string(30, '9') + exp);              // just below
  }
}

TEST(ParseDifferential, ExponentLimits) {
  for (const char* m : {"1", "9.99999", "2.4703282292062328", "4.9406564584124654", "1.7976931348623158"}) {
    for (int e = -345; e <= -300; ++e) expect_same(std::string(m) + "e" + std::to_string(e));
    for (int e = 300; e <= 312; ++e) expect_same(std::string(m) + "e" + std::to_string(e));
    for (int e = -50; e <= 40; ++e) expect_same(std::string(m) + "e" + std::to_string(e));
  }
}

}  // namespace
