/*
 * Checks the Dragon digit generator in its shortest and exact modes against known decimal
 * expansions. Each helper decodes a double, has the digits written to a local buffer and returns
 * them with a decimal exponent, read as 0.digits * 10^exp.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/num/flt2dec.h"
#include "core/num/flt2dec/decoder.h"
#include "core/num/flt2dec/strategy/dragon.h"

namespace dragon = quon::core::num::flt2dec::strategy::dragon;
namespace decoder = quon::core::num::flt2dec::decoder;
using quon::i16;
using quon::u64;
using quon::u8;

namespace {

// The point stands before the first digit, so 123456.0 is "123456" with exp 6 and 1.0 is "1" with
// exp 1.
struct Result {
  std::string digits;
  int exp;
  bool operator==(const Result&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Result& r) {
  return o << "0." << r.digits << "e" << r.exp;
}

// Pass a finite non-zero value: zero decodes to a kind of its own, and the check here does not
// stop the caller.
decoder::DecodedFinite finite(double v) {
  decoder::Decoded d = decoder::decode(v);
  EXPECT_EQ(d.full.kind, decoder::Kind::Finite);
  return d.full.finite;
}

Result shortest(double v) {
  // Seventeen significant digits are enough to tell any two doubles apart.
  u8 buf[17];
  dragon::Digits r = dragon::format_shortest(finite(v), buf, sizeof buf);
  return {std::string(reinterpret_cast<char*>(buf), r.len), r.exp};
}

// Generation ends at len digits or at the decimal position limit, whichever comes first; -2 means
// two places after the point. len must not exceed the buffer.
Result exact(double v, quon::usize len, i16 limit) {
  u8 buf[1024];
  dragon::Digits r = dragon::format_exact(finite(v), buf, len, limit);
  return {std::string(reinterpret_cast<char*>(buf), r.len), r.exp};
}

double from_bits(u64 b) {
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}

TEST(DragonShortest, KnownValues) {
  EXPECT_EQ(shortest(1.0), (Result{"1", 1}));
  EXPECT_EQ(shortest(0.1), (Result{"1", 0}));
  EXPECT_EQ(shortest(0.3), (Result{"3", 0}));
  EXPECT_EQ(shortest(0.1 + 0.2), (Result{"30000000000000004", 0}));
  // 10^23 lies exactly halfway between two doubles, so the single digit is allowed because the
  // interval of this even significand includes its end.
  EXPECT_EQ(shortest(1e23), (Result{"1", 24}));
  EXPECT_EQ(shortest(123456.0), (Result{"123456", 6}));
  EXPECT_EQ(shortest(from_bits(1)), (Result{"5", -323}));                    // smallest subnormal
  EXPECT_EQ(shortest(2.2250738585072014e-308), (Result{"22250738585072014", -307}));
  EXPECT_EQ(shortest(1.7976931348623157e308), (Result{"17976931348623157", 309}));
  // 2^-44 has an exactly halfway shortest candidate pair; the tie goes up.
  EXPECT_EQ(shortest(5.684341886080802e-14), (Result{"5684341886080802", -13}));
}

// An empty result keeps the value's own exponent, as for 0.5 and 1e-10. When 9.5 carries to 10,
// the result gains a digit, since the limit fixes the last position and not the length.
TEST(DragonExact, RoundsHalfToEvenAtTheLimit) {
  // (value, digits after the point, expected digits, exponent)
  struct Row {
    double v;
    int after;
    const char* digits;
    int exp;
  } rows[] = {
      {0.125, 3, "125", 0}, {0.125, 2, "12", 0}, {0.375, 2, "38", 0}, {0.5, 0, "", 0},
      {1.5, 0, "2", 1},     {2.5, 0, "2", 1},    {0.25, 1, "2", 0},   {0.75, 1, "8", 0},
      {9.5, 0, "10", 2},    {1.005, 2, "100", 1}, {1e-10, 3, "", -9},
  };
  for (const Row& r : rows)
    EXPECT_EQ(exact(r.v, 1024, i16(-r.after)), (Result{r.digits, r.exp}))
        << r.v << " with " << r.after;
}

TEST(DragonExact, SignificantDigitsAndExactExpansions) {
  EXPECT_EQ(exact(0.1, 20, -32768), (Result{"10000000000000000555", 0}));
  EXPECT_EQ(exact(1.0 / 3, 5, -32768), (Result{"33333", 0}));
  // 999.5 is a tie that rounds to 1000; with the length fixed at three, the carry moves into exp.
  EXPECT_EQ(exact(999.5, 3, -32768), (Result{"100", 4}));  // carries into a new digit
  // The smallest subnormal is exact after 751 significant digits; the rest are zeros.
  Result r = exact(from_bits(1), 1024, -32768);
  EXPECT_EQ(r.exp, -323);
  EXPECT_EQ(r.digits.size(), 1024u);
  EXPECT_EQ(r.digits.substr(0, 20), "49406564584124654417");
  // 2^-1074 equals 5^1074 / 10^1074, and 5^1074 has 751 digits, of which these are the last five.
  EXPECT_EQ(r.digits.substr(746, 5), "65625");
  EXPECT_EQ(r.digits.find_first_not_of('0', 751), std::string::npos);
}

}  // namespace
