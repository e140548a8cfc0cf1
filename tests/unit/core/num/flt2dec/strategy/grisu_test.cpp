#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/num/flt2dec/decoder.h"
#include "core/num/flt2dec/strategy/dragon.h"
#include "core/num/flt2dec/strategy/grisu.h"
#include "support/float_diff.h"

namespace grisu = quon::core::num::flt2dec::strategy::grisu;
namespace dragon = quon::core::num::flt2dec::strategy::dragon;
namespace decoder = quon::core::num::flt2dec::decoder;
using quon::i16;
using quon::u16;
using quon::u32;
using quon::u64;
using quon::u8;
using quon::usize;

namespace {

std::string text(const u8* buf, dragon::Digits r) {
  return std::string(reinterpret_cast<const char*>(buf), r.len) + "e" + std::to_string(r.exp);
}

// Every proven Grisu answer equals Dragon's; returns how often Grisu gave up.
template <class Decode>
int compare_shortest(const Decode& d) {
  u8 g[17], s[17];
  auto proven = grisu::format_shortest_opt(d, g, sizeof g);
  dragon::Digits want = dragon::format_shortest(d, s, sizeof s);
  if (!proven) return 1;
  EXPECT_EQ(text(g, *proven), text(s, want)) << "mant " << d.mant << " exp " << d.exp;
  return 0;
}

int compare_exact(const decoder::DecodedFinite& d, usize len, i16 limit) {
  u8 g[1024], s[1024];
  auto proven = grisu::format_exact_opt(d, g, len, limit);
  dragon::Digits want = dragon::format_exact(d, s, len, limit);
  if (!proven) return 1;
  EXPECT_EQ(text(g, *proven), text(s, want))
      << "mant " << d.mant << " exp " << d.exp << " len " << len << " limit " << limit;
  return 0;
}

TEST(CachedPow10, CoversTheExponentRangeInSteps) {
  EXPECT_EQ(grisu::CACHED_POW10[0].k, -308);
  EXPECT_EQ(grisu::CACHED_POW10[80].k, 332);
  for (usize i = 0; i < grisu::CACHED_POW10_LEN; ++i) {
    EXPECT_GE(grisu::CACHED_POW10[i].f, u64(1) << 63);
    if (i > 0) {
      EXPECT_EQ(grisu::CACHED_POW10[i].k - grisu::CACHED_POW10[i - 1].k, 8);
    }
  }
  // Powers of ten up to 10^27 are exact in 64 bits.
  EXPECT_EQ(grisu::CACHED_POW10[39].k, 4);
  EXPECT_EQ(grisu::CACHED_POW10[39].f, 0x9C40000000000000ull);  // 10^4 << 50
  EXPECT_EQ(grisu::CACHED_POW10[39].e, -50);
}

TEST(GrisuAgainstDragon, ShortestAgreesOnRandomBitsOfEachType) {
  std::mt19937_64 rng(20261220);
  int gave_up = 0, tried = 0;
  for (long i = 0; i < 200000 * quon_test::diff_scale(); ++i) {
    u64 bits = rng();
    double v;
    std::memcpy(&v, &bits, 8);
    decoder::Decoded d = decoder::decode(v);
    if (d.full.kind != decoder::Kind::Finite) continue;
    gave_up += compare_shortest(d.full.finite);
    ++tried;
    u32 b32 = u32(bits);
    float f;
    std::memcpy(&f, &b32, 4);
    decoder::Decoded e = decoder::decode(f);
    if (e.full.kind == decoder::Kind::Finite) gave_up += compare_shortest(e.full.finite);
  }
  int g64 = gave_up;
  for (u32 h = 0; h < 0x7C00; ++h) {
    decoder::Decoded d = decoder::decode(quon::core::num::F16{u16(h)});
    if (d.full.kind == decoder::Kind::Finite) gave_up += compare_shortest(d.full.finite);
  }
  // Grisu proves the great majority of the wide types itself; the fallback is rare but
  // reached (for the narrow 16-bit type it is reached more often).
  EXPECT_GT(g64, 0);
  EXPECT_LT(g64, 2 * tried / 100);
  EXPECT_GT(gave_up, g64);
}

// Decimals of up to 15 digits stop before the interval's width would allow: after integer
// digits with zeros dropped, or after fraction digits, up to past the ninth.
TEST(GrisuAgainstDragon, ShortestAgreesOnShortDecimals) {
  std::mt19937_64 rng(31);
  int gave_up = 0, tried = 0;
  for (long i = 0; i < 100000 * quon_test::diff_scale(); ++i) {
    u64 digits = 1 + rng() % 15;  // an f64 keeps up to 15 of them exactly
    u64 pow = 1;
    for (u64 k = 0; k < digits; ++k) pow *= 10;
    std::string t = std::to_string(1 + rng() % (pow - 1)) + "e" + std::to_string(int(rng() % 61) - 40);
    decoder::Decoded d = decoder::decode(std::strtod(t.c_str(), nullptr));
    decoder::Decoded e = decoder::decode(std::strtof(t.c_str(), nullptr));
    for (const decoder::Decoded& x : {d, e}) {
      if (x.full.kind != decoder::Kind::Finite) continue;
      gave_up += compare_shortest(x.full.finite);
      ++tried;
    }
  }
  EXPECT_LT(gave_up, tried / 100);
}

TEST(GrisuAgainstDragon, ExactAgreesForLengthsAndLimits) {
  std::mt19937_64 rng(7);
  const usize lens[] = {1, 2, 3, 5, 9, 10, 11, 17, 20, 30};
  int gave_up = 0, tried = 0;
  for (long i = 0; i < 40000 * quon_test::diff_scale(); ++i) {
    u64 bits = rng() & 0x7FFFFFFFFFFFFFFFull;
    double v;
    std::memcpy(&v, &bits, 8);
    decoder::Decoded d = decoder::decode(v);
    if (d.full.kind != decoder::Kind::Finite) continue;
    usize len = lens[i % 10];
    gave_up += compare_exact(d.full.finite, len, -32768);
    // A fixed-point limit near the value's own magnitude cuts the digits short.
    i16 limit = i16(int(rng() % 40) - 20 + int(d.full.finite.exp) * 3 / 10);
    gave_up += compare_exact(d.full.finite, 1024, limit);
    tried += 2;
  }
  // Integers with no fraction part and exact ties: the cases Grisu leaves alone.
  for (double v : {1.0, 5e-324, 0.5, 1e21, 123456789012345678.0, 0.125, 2.5, 1e300}) {
    decoder::Decoded d = decoder::decode(v);
    for (usize len : lens) gave_up += compare_exact(d.full.finite, len, -32768);
    for (int limit = -5; limit <= 5; ++limit) gave_up += compare_exact(d.full.finite, 1024, limit);
  }
  EXPECT_GT(gave_up, 0);
  // Long requests past the precision of 64 bits always fall back; the rest mostly not.
  EXPECT_LT(gave_up, tried / 2);
}

}  // namespace
