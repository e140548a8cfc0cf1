/*
 * Checks the iterators that case conversion returns, since one character may map to as many as
 * three. The helpers drain an iterator from the front or the back, and a table compares both
 * orders and the length with the expected mapping. A last test mixes the two ends on one iterator.
 */
#include "core/char/case_mapping.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/char/methods.h"

using namespace quon;
using namespace quon::core::char_;

namespace {

// Takes the iterator by value and uses it up, so each call needs a fresh one from the caller.
template <class It>
std::vector<u32> forward(It it) {
  std::vector<u32> out;
  while (Option<u32> c = it.next()) out.push_back(*c);
  return out;
}

// Collects from the back, so the result is the mapping in reverse order.
template <class It>
std::vector<u32> backward(It it) {
  std::vector<u32> out;
  while (Option<u32> c = it.next_back()) out.push_back(*c);
  return out;
}

TEST(CaseMappingIter, YieldsTheMappingWithoutItsPaddingFromEitherEnd) {
  struct Row {
    bool upper;
    u32 c;
    std::vector<u32> expected;
  };
  // Covers mappings of one, two and three characters, and characters that map to themselves.
  // U+0000 shows that a zero result is a real character to be yielded and not an end mark.
  const Row rows[] = {
      {false, 0x0130, {'i', 0x0307}},    // İ
      {false, 'I', {'i'}},
      {false, 0x00E9, {0x00E9}},         // no mapping: the character itself
      {false, 0x0000, {0x0000}},         // U+0000 maps to itself and is yielded
      {true, 0x00DF, {'S', 'S'}},        // ß
      {true, 0xFB03, {'F', 'F', 'I'}},   // ﬃ
      {true, 0x0149, {0x02BC, 'N'}},     // ŉ
      {true, 0x10FFFF, {0x10FFFF}},
  };
  for (const Row& r : rows) {
    // The expected order for backward(), derived from the row so that the two cannot disagree.
    std::vector<u32> reversed(r.expected.rbegin(), r.expected.rend());
    if (r.upper) {
      // The length is taken before anything is consumed, so it must equal the full mapping.
      EXPECT_EQ(methods::to_uppercase(r.c).len(), r.expected.size()) << std::hex << r.c;
      EXPECT_EQ(forward(methods::to_uppercase(r.c)), r.expected) << std::hex << r.c;
      EXPECT_EQ(backward(methods::to_uppercase(r.c)), reversed) << std::hex << r.c;
    } else {
      EXPECT_EQ(methods::to_lowercase(r.c).len(), r.expected.size()) << std::hex << r.c;
      EXPECT_EQ(forward(methods::to_lowercase(r.c)), r.expected) << std::hex << r.c;
      EXPECT_EQ(backward(methods::to_lowercase(r.c)), reversed) << std::hex << r.c;
    }
  }
}

TEST(CaseMappingIter, FrontAndBackMeetWithoutRepeating) {
  ToUppercase it = methods::to_uppercase(0xFB03);  // F F I
  // An unexpected end turns into 0, which matches none of the expected letters.
  ASSERT_EQ(it.next_back().unwrap_or(0), u32('I'));
  ASSERT_EQ(it.next().unwrap_or(0), u32('F'));
  EXPECT_EQ(it.len(), 1u);
  ASSERT_EQ(it.next_back().unwrap_or(0), u32('F'));
  EXPECT_TRUE(it.next().is_none());
  EXPECT_TRUE(it.next_back().is_none());
  EXPECT_EQ(it.len(), 0u);
}

}  // namespace
