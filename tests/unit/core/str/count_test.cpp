#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/str/count.h"

using namespace quon;
using core::str::count::count_chars;
using core::str::count::do_count_chars;

namespace {

usize reference(const u8* p, usize n) {
  usize c = 0;
  for (usize i = 0; i < n; ++i) c += (p[i] & 0xC0) != 0x80;
  return c;
}

Str view(const u8* p, usize n) { return Str{reinterpret_cast<const char*>(p), n}; }

// Every length 0..100 at every start offset 0..7 over a few byte patterns.
TEST(CountChars, MatchesBytewiseOnEdgePatterns) {
  std::vector<std::vector<u8>> patterns;
  patterns.push_back(std::vector<u8>(120, 'a'));
  patterns.push_back(std::vector<u8>(120, 0x80));  // continuation bytes only
  patterns.push_back(std::vector<u8>(120, 0xBF));
  patterns.push_back(std::vector<u8>(120, 0xC0));
  patterns.push_back(std::vector<u8>(120, 0xFF));
  std::vector<u8> four;
  while (four.size() < 120) four.insert(four.end(), {0xF0, 0x9F, 0x98, 0x80});
  patterns.push_back(four);
  std::vector<u8> mixed;
  while (mixed.size() < 120) mixed.insert(mixed.end(), {'x', 0xC3, 0xA9, 0xE2, 0x82, 0xAC});
  patterns.push_back(mixed);

  for (const auto& pat : patterns)
    for (usize off = 0; off < 8; ++off)
      for (usize len = 0; len + off <= 108 && len <= 100; ++len) {
        const u8* p = pat.data() + off;
        ASSERT_EQ(do_count_chars(view(p, len)), reference(p, len)) << off << "+" << len;
        ASSERT_EQ(count_chars(view(p, len)), reference(p, len));
      }
}

TEST(CountChars, MatchesBytewiseOnRandomInputs) {
  std::mt19937 rng(7);
  // Long enough to span several 192-word chunks plus a ragged group.
  std::vector<u8> buf(3 * 192 * 4 + 64);
  for (int round = 0; round < 3000; ++round) {
    // Bias towards bytes around the continuation range.
    for (auto& b : buf) b = u8(rng() % 3 == 0 ? 0x80 + rng() % 64 : rng());
    usize off = rng() % 8;
    usize len = rng() % (buf.size() - off);
    const u8* p = buf.data() + off;
    ASSERT_EQ(do_count_chars(view(p, len)), reference(p, len)) << off << "+" << len;
  }
}

TEST(CountChars, LongRunsDoNotOverflowTheLanes) {
  // All non-continuation bytes: every byte lane gains 1 per word for a whole chunk.
  for (usize len : {767u, 768u, 769u, 770u, 771u, 1536u, 4099u, 20000u}) {
    std::vector<u8> a(len + 3, 'z');
    for (usize off = 0; off < 4; ++off)
      ASSERT_EQ(do_count_chars(view(a.data() + off, len)), len) << len;
  }
}

}  // namespace
