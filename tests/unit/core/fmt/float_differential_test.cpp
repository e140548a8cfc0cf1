// Float formatting against independent oracles: Python's repr (a committed fixture made by
// tools/oracle/float_repr.py), libstdc++'s std::to_chars, glibc's printf, a brute-force
// search over every 16-bit value, and the library's own parser for round trips.
//
// Each test runs a bounded number of inputs by default; QUON_FLOAT_DIFF_SCALE=N multiplies
// the random counts (docs/ARCHITECTURE.md, "Float text: the long differential run").
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "core/fmt/float.h"
#include "core/num/dec2flt.h"
#include "support/malloc_spy.h"
#include "support/test_sink.h"
#include "support/float_diff.h"

#ifndef QUON_TEST_FIXTURES
#error "QUON_TEST_FIXTURES must name tests/fixtures"
#endif

using namespace quon_test;
namespace fl = quon::core::fmt::float_;
namespace d2f = quon::core::num::dec2flt;
using quon::core::num::F16;

namespace {

// Counts what it is given and keeps nothing, so it never allocates.
struct CountingSink {
  usize bytes = 0;
  Result write_str(Str s) {
    bytes += s.len;
    return Result::Ok;
  }
  WriteRef ref() { return as_write(*this); }
};

// Copying the bytes keeps the exact bit pattern, including the sign of zero.
double from_bits(u64 b) {
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}

// A non-negative decimal digits * 10^exp, read from fixed or exponent text.
struct Dec {
  // May carry leading zeros; strip removes them before numbers are compared.
  std::string digits;
  int exp;
};
// Drops the sign, then folds the fraction into the exponent: "1.25e-3" becomes 125 with exponent
// -5, and "0.00012" becomes 000012 with exponent -5. Text such as inf or NaN must not be passed
// in.
Dec dec_of(std::string s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.erase(0, 1);
  int e = 0;
  if (size_t p = s.find_first_of("eE"); p != std::string::npos) {
    e = std::atoi(s.c_str() + p + 1);
    s.resize(p);
  }
  if (size_t p = s.find('.'); p != std::string::npos) {
    e -= int(s.size() - p - 1);
    s.erase(p, 1);
  }
  return {s, e};
}
// The exact value of a finite double (glibc prints every digit).
Dec exact_of(double v) {
  // Reused by each call; dec_of copies the text out, so earlier results stay valid. One digit, the
  // point, 1100 decimals, the exponent and the NUL fit in 1200 bytes. A double has at most 767
  // significant digits, so nothing is rounded away.
  static char buf[1200];
  std::snprintf(buf, sizeof buf, "%.1100e", std::fabs(v));
  return dec_of(buf);
}
// Removes leading zeros but keeps one digit for zero. cmp relies on this, since it treats the
// longer string as the larger number.
std::string strip(const std::string& s) {
  size_t i = s.find_first_not_of('0');
  return i == std::string::npos ? "0" : s.substr(i);
}
// Integer text of d at exponent lo (lo <= d.exp).
std::string at(const Dec& d, int lo) { return strip(d.digits + std::string(d.exp - lo, '0')); }
// Compares non-negative integers held as digit strings without leading zeros. At equal length,
// text order is the same as numeric order.
int cmp(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}
// Subtracts from the last digit upward, taking digits missing from b as zero. For 1000 - 7 the
// digits come out as 3, 9, 9, 0, giving 0993, which strip turns into 993.
std::string sub(std::string a, const std::string& b) {  // a >= b
  int borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int d = a[a.size() - 1 - i] - '0' - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
    borrow = d < 0;
    a[a.size() - 1 - i] = char('0' + (d + 10) % 10);
  }
  return strip(a);
}
// Orders the operands first because sub needs the larger one on the left.
std::string dist(const std::string& a, const std::string& b) {
  return cmp(a, b) >= 0 ? sub(a, b) : sub(b, a);
}

// Ours and the peer's text differ: both must read back as v, be equally near its exact
// value, and ours must be the larger magnitude (ties go up).
void expect_tie_up(double v, const std::string& ours, const std::string& peer) {
  ASSERT_EQ(std::strtod(ours.c_str(), nullptr), v) << ours;
  ASSERT_EQ(std::strtod(peer.c_str(), nullptr), v) << peer;
  Dec o = dec_of(ours), p = dec_of(peer), x = exact_of(v);
  // At the lowest of the three exponents each number becomes an integer, so the distances are
  // exact and no rounding can hide a difference.
  int lo = std::min({o.exp, p.exp, x.exp});
  std::string so = at(o, lo), sp = at(p, lo), sx = at(x, lo);
  ASSERT_EQ(dist(so, sx), dist(sp, sx)) << "not a tie: ours " << ours << " peer " << peer;
  ASSERT_GT(cmp(so, sp), 0) << "tie resolved downward: " << ours << " vs " << peer;
}

// Each fixture row holds the bits of a double in hex and the expected text. A differing text is
// accepted only if expect_tie_up finds an exact tie.
TEST(FloatOracle, ShortestMatchesPythonRepr) {
  std::ifstream in(QUON_TEST_FIXTURES "/float_repr.tsv");
  ASSERT_TRUE(in) << "missing fixture";
  std::string hex, want;
  int rows = 0, ties = 0;
  while (in >> hex >> want) {
    double v = from_bits(std::stoull(hex, nullptr, 16));
    std::string got = format_with(&fl::debug_f64, v, {});
    ++rows;
    if (got != want) {
      ++ties;
      expect_tie_up(v, got, want);
    }
  }
  // The fixed row count catches a shortened fixture, which would otherwise pass. With 6000 rows,
  // fewer than 60 may be ties.
  EXPECT_EQ(rows, 6000);
  EXPECT_LT(ties, rows / 100);
}

std::string to_chars_exp(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  // to_chars writes no terminating NUL, so the end has to come from r.ptr.
  std::string s(buf, r.ptr);
  // "1.5e+03" -> "1.5e3", "1e-05" -> "1e-5"
  size_t e = s.find('e');
  std::string mant = s.substr(0, e);
  int x = std::atoi(s.c_str() + e + 1);
  return mant + "e" + std::to_string(x);
}

TEST(FloatOracle, ShortestMatchesToCharsOnRandomBits) {
  std::mt19937_64 rng(42);
  long ties = 0, n = 200000 * quon_test::diff_scale();
  for (long i = 0; i < n; ++i) {
    u64 b = rng();
    // Uniform bits mostly give extreme magnitudes. Odd rounds keep the sign and fraction but set
    // the binary exponent to a value from -60 to 59, so everyday sizes are covered as well.
    if (i % 2) b = (b & 0x800FFFFFFFFFFFFFull) | (u64(1023 + int(b % 120) - 60) << 52);
    double v = from_bits(b);
    if (!std::isfinite(v)) continue;
    std::string got = format_with(&fl::lower_exp_f64, v, {});
    std::string want = to_chars_exp(v);
    if (got != want) {
      ++ties;
      // An ASSERT inside the helper returns from the helper alone; this wrapper makes the failure
      // end the test too.
      ASSERT_NO_FATAL_FAILURE(expect_tie_up(v, got, want));
    }
  }
  // Ties must stay rare: under 200 for the default 200000 inputs. A formatter that often rounded
  // differently would fail here even if each case were a true tie.
  EXPECT_LT(ties, n / 1000);
}

TEST(FloatOracle, ShortestF32MatchesToChars) {
  std::mt19937 rng(43);
  for (long i = 0; i < 200000 * quon_test::diff_scale(); ++i) {
    // One 32-bit draw covers sign, exponent and fraction, so any float can turn up; NaN and the
    // infinities are skipped below.
    u32 b = u32(rng());
    float v;
    std::memcpy(&v, &b, 4);
    if (!std::isfinite(v)) continue;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    std::string want = s.substr(0, e) + "e" + std::to_string(std::atoi(s.c_str() + e + 1));
    std::string got = format_with(&fl::lower_exp_f32, v, {});
    if (got != want) {
      // Same digit count, both read back as v, ours the upper of an exact tie.
      ASSERT_EQ(std::strtof(got.c_str(), nullptr), v) << got;
      // Widening a float to double is exact, so exact_of still gives the float's own value.
      Dec o = dec_of(got), p = dec_of(want), x = exact_of(double(v));
      int lo = std::min({o.exp, p.exp, x.exp});
      ASSERT_EQ(dist(at(o, lo), at(x, lo)), dist(at(p, lo), at(x, lo))) << got << " " << want;
      ASSERT_GT(cmp(at(o, lo), at(p, lo)), 0) << got << " " << want;
    }
  }
}

// Every 16-bit value against a search: the fewest digits that read back, nearest first,
// an exact tie upward.
TEST(FloatOracle, EveryF16ShortestByBruteForce) {
  // Decodes a non-negative finite pattern. Exponent field 0 means a subnormal, m * 2^-24;
  // otherwise the hidden bit adds 1024. For 0x3C00 the field is 15 and m is 0, giving 1024 * 2^-10
  // = 1.
  auto value = [](u32 h) {
    int e = (h >> 10) & 0x1F;
    double m = h & 0x3FF;
    return e == 0 ? std::ldexp(m, -24) : std::ldexp(m + 1024, e - 25);
  };
  auto reads_back = [](const std::string& s, u32 h) {
    auto r = d2f::from_str_f16(s.data(), s.size());
    return r.is_ok() && r.value().bits == h;
  };
  // Covers the positive finite values: zero is left out below, infinity and NaN above.
  for (u32 h = 1; h < 0x7C00; ++h) {
    double v = value(h);
    Dec x = exact_of(v);
    const std::string& sx = x.digits;  // "%e" form: the first digit is not zero
    // Decimal exponent of the leading digit: 4 for 65504, whatever number of trailing zeros
    // exact_of printed.
    int top = x.exp + int(x.digits.size()) - 1;
    std::string want;
    // Five significant digits are enough to tell any two 16-bit values apart. The loop stops at
    // the first length that gives a candidate, which makes the result the shortest.
    for (int n = 1; n <= 5 && want.empty(); ++n) {
      // The exact value lies between its first n digits and the next number up, so the nearest
      // n-digit decimal is one of these two. For 65504, one and two digits do not read back; at
      // three digits 655e2 does, so the answer is 65500.
      long c0 = std::stol(sx.substr(0, n));
      int p = top - n + 1;
      std::string best;
      std::string best_dist;
      for (long c : {c0, c0 + 1}) {
        std::string text = std::to_string(c) + "e" + std::to_string(p);
        if (!reads_back(text, h)) continue;
        Dec cd = dec_of(text);
        int lo = std::min(cd.exp, x.exp);
        std::string d = dist(at(cd, lo), at(x, lo));
        if (best.empty() || cmp(d, best_dist) <= 0) {  // later (larger) wins a tie
          best = text;
          best_dist = d;
        }
      }
      want = best;
    }
    ASSERT_FALSE(want.empty()) << h;
    std::string got = format_with(&fl::lower_exp_f16, F16{u16(h)}, {});
    Dec g = dec_of(got), w = dec_of(want);
    int lo = std::min(g.exp, w.exp);
    // Compares values, not text, because the search writes its candidates without a decimal point.
    ASSERT_EQ(at(g, lo), at(w, lo)) << "h=" << h << " got " << got << " want " << want;
  }
}

// Builds a format such as "%.*f", asks snprintf for the length with a null buffer, then prints
// into a string with one extra byte for the NUL and drops that byte.
std::string printf_text(const char* conv, int prec, double v) {
  char fmt[8];
  std::snprintf(fmt, sizeof fmt, "%%.*%s", conv);
  int n = std::snprintf(nullptr, 0, fmt, prec, v);
  std::string s(size_t(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), fmt, prec, v);
  s.resize(size_t(n));
  return s;
}
// printf pads the exponent to two digits and signs it, so "1.50e+03" is rewritten as "1.50e3" to
// match ours.
std::string printf_exp(int prec, double v) {
  std::string s = printf_text("e", prec, v);
  size_t e = s.find('e');
  return s.substr(0, e) + "e" + std::to_string(std::atoi(s.c_str() + e + 1));
}

TEST(FloatOracle, FixedPrecisionMatchesPrintf) {
  std::mt19937_64 rng(44);
  std::vector<int> precs;
  for (int p = 0; p <= 20; ++p) precs.push_back(p);
  for (int p : {100, 400, 1100}) precs.push_back(p);
  for (long i = 0; i < 3000 * quon_test::diff_scale(); ++i) {
    u64 b = rng();
    // Every third input gets a binary exponent from -40 to 39, where the digits lie close to the
    // decimal point.
    if (i % 3 == 0) b = (b & 0x800FFFFFFFFFFFFFull) | (u64(1023 + int(b % 80) - 40) << 52);
    double v = from_bits(b);
    if (!std::isfinite(v)) continue;
    for (int p : precs) {
      // The long precisions are costly, so they run on one input in twenty.
      if (p > 20 && i % 20 != 0) continue;
      ASSERT_EQ(format_with(&fl::display_f64, v, {.precision = p}), printf_text("f", p, v))
          << v << " %." << p << "f";
      ASSERT_EQ(format_with(&fl::lower_exp_f64, v, {.precision = p}), printf_exp(p, v))
          << v << " %." << p << "e";
    }
  }
  // Ties and the largest precision.
  for (double v : {0.5, 1.5, 2.5, 0.125, 0.375, 1e-300, 5e-324, 1.7976931348623157e308, 123.456}) {
    for (int p : {0, 1, 2, 3, 17, 65535}) {
      ASSERT_EQ(format_with(&fl::display_f64, v, {.precision = p}), printf_text("f", p, v)) << v << " " << p;
      ASSERT_EQ(format_with(&fl::lower_exp_f64, v, {.precision = p}), printf_exp(p, v)) << v << " " << p;
    }
  }
}

TEST(FloatOracle, EveryFormReadsBack) {
  std::mt19937_64 rng(45);
  for (long i = 0; i < 50000 * quon_test::diff_scale(); ++i) {
    double v = from_bits(rng());
    if (!std::isfinite(v)) continue;
    for (FormatFn fn : {&fl::display_f64, &fl::debug_f64, &fl::lower_exp_f64, &fl::upper_exp_f64}) {
      std::string s = format_with(fn, v, {});
      auto r = d2f::from_str_f64(s.data(), s.size());
      // Comparing bytes tells -0.0 from 0.0, which == would not. The is_ok check comes first so
      // that value() is not read from a failed parse.
      ASSERT_TRUE(r.is_ok() && std::memcmp(&r.value(), &v, 8) == 0) << s;
    }
    float f = float(v);
    // Many random doubles are too large for a float and turn into infinity here.
    if (!std::isfinite(f)) continue;
    std::string s = format_with(&fl::display_f32, f, {});
    auto r = d2f::from_str_f32(s.data(), s.size());
    ASSERT_TRUE(r.is_ok() && r.value() == f) << s;
  }
  for (u32 h = 0; h < 0x10000; ++h) {
    // Both infinities and both zeros stay in the run and must read back bit for bit.
    if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF)) continue;  // NaN
    std::string s = format_with(&fl::debug_f16, F16{u16(h)}, {});
    auto r = d2f::from_str_f16(s.data(), s.size());
    ASSERT_TRUE(r.is_ok() && r.value().bits == h) << s;
  }
}

TEST(FloatText, NothingAllocates) {
  // The long text needs heap memory, so it is built before the spy exists. Its 901 digits and
  // exponent -900 describe a value near 1.78 with far more digits than a 64-bit integer can hold.
  std::string big = "1" + std::string(900, '7') + "e-900";
  double vals[] = {0.1, 5e-324, 1.7976931348623157e308, -2.5, 1e21};
  MallocSpy spy;
  for (double v : vals) {
    for (int p : {-1, 0, 6, 17, 1100}) {
      // A sink that stored the text could allocate by itself and spoil the count.
      CountingSink sink;
      Formatter f(sink.ref(), Opts{.width = 30, .precision = p}.options());
      (void)fl::display_f64(&v, &f);
      (void)fl::lower_exp_f64(&v, &f);
      (void)fl::debug_f64(&v, &f);
    }
  }
  for (const char* s : {"0.1", "5827327586100196e-9", "2.2250738585072011e-308", "inf", "1x"})
    (void)d2f::from_str_f64(s, std::strlen(s));
  (void)d2f::from_str_f64(big.data(), big.size());
  (void)d2f::from_str_f32(big.data(), big.size());
  (void)d2f::from_str_f16(big.data(), big.size());
  EXPECT_EQ(spy.count(), 0u);
}

}  // namespace
