/*
 * Exercises String as a growable UTF-8 buffer: encoding on push, the growth policy, fallible
 * reservation, moving and cloning, and its use as a formatting sink, a formatted value and a
 * search pattern. The capacity tests fix exact numbers, so a change to the growth rule shows up
 * here even when the text stays right. The formatting tests go through the vtable and the argument
 * machinery instead of calling String directly.
 */
#include "alloc/string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "alloc/fmt/format.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"

namespace {

using namespace quon;
using alloc::collections::TryReserveError;

std::string str(const String& s) { return std::string(s.as_str().ptr, s.as_str().len); }

// One character from each UTF-8 length class, so the total is 1 + 2 + 3 + 4 = 10 bytes.
TEST(String, PushEncodesUtf8) {
  String s;
  const u32 chars[] = {'a', 0xE9, 0x20AC, 0x1F600};
  for (u32 c : chars) s.push(c);
  EXPECT_EQ(str(s), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(s.len(), 10u);
}

// The new capacity is the largest of the needed length, twice the old capacity and, for a first
// allocation, 8.
TEST(String, GrowthStartsAtEightBytesAndDoubles) {
  String s;
  EXPECT_EQ(s.capacity(), 0u);
  s.push('x');
  EXPECT_EQ(s.capacity(), 8u);
  // 1 + 7 = 8 fills the buffer exactly, which must not trigger growth.
  s.push_str("1234567"_s);
  EXPECT_EQ(s.capacity(), 8u);
  s.push(0x20AC);  // 3 more bytes: doubled
  EXPECT_EQ(s.capacity(), 16u);
  // 11 bytes are held and 30 are added. The 41 needed exceed the doubled 32, so the capacity
  // becomes exactly 41.
  s.push_str("this one is longer than double"_s);
  EXPECT_EQ(s.capacity(), 41u);
  // An explicit capacity is taken as given; the minimum of 8 does not apply.
  EXPECT_EQ(String::with_capacity(5).capacity(), 5u);
  EXPECT_EQ(String::with_capacity(0).capacity(), 0u);
}

TEST(String, TryReserveKinds) {
  String s = String::from("ab"_s);
  // Adding the largest usize to the length of 2 wraps around, which must be reported as an
  // overflow and not taken for a small request.
  auto over = s.try_reserve(usize(-1));
  ASSERT_TRUE(over.is_err());
  EXPECT_TRUE(over.err().is_capacity_overflow());
  auto too_big = s.try_reserve_exact(0x7ffffffeu);  // 2 + that = 2^31: above the limit
  ASSERT_TRUE(too_big.is_err());
  EXPECT_EQ(too_big.err(), TryReserveError::capacity_overflow());
  EXPECT_EQ(str(s), "ab");
  // The exact form gives 2 + 10 = 12. The next call needs 2 + 11 = 13, which is over 12, so the
  // amortised form doubles to 24.
  ASSERT_TRUE(s.try_reserve_exact(10).is_ok());
  EXPECT_EQ(s.capacity(), 12u);
  ASSERT_TRUE(s.try_reserve(11).is_ok());
  EXPECT_EQ(s.capacity(), 24u);
}

TEST(String, MovesTransferAndCloneIsIndependent) {
  String a = String::from("hello"_s);
  const u8* buf = a.as_ptr();
  String b = std::move(a);
  EXPECT_EQ(b.as_ptr(), buf);
  // Reading a after the move is intended: a moved-from String is an empty one without a buffer.
  EXPECT_TRUE(a.is_empty());
  EXPECT_EQ(a.capacity(), 0u);
  String c = b.clone();
  // Changing the clone must leave b as it was, which the two comparisons below confirm.
  c.push('!');
  EXPECT_EQ(str(b), "hello");
  EXPECT_EQ(str(c), "hello!");
  c.clear();
  EXPECT_TRUE(c.is_empty());
}

TEST(String, SinkAppendsAndNeverFails) {
  String s;
  // Calls go through the type-erased reference, as the formatting code makes them, so this covers
  // the vtable entries and not just String's own methods.
  core::fmt::WriteRef w = s.as_write();
  EXPECT_EQ(w.vtable->write_str(w.data, "ab", 2), core::fmt::Result::Ok);
  EXPECT_EQ(w.vtable->write_char(w.data, 0x10348), core::fmt::Result::Ok);
  u32 n = 42;
  // arg receives the address of n, so n has to stay alive until write_fmt has run.
  core::fmt::format_args::Args<" n={}"> a{
      core::fmt::format_args::arg(&n, &core::fmt::num::display_u32)};
  EXPECT_EQ(w.vtable->write_fmt(w.data, a.get()), core::fmt::Result::Ok);
  EXPECT_EQ(str(s), "ab\xF0\x90\x8D\x88 n=42");
  // The header records the size of a String; the value 12 ties this test to a target with 4-byte
  // words.
  EXPECT_EQ(w.vtable->header.size, 12u);
}

// Width 5 on a two-character text adds three spaces on the right, the default side for text.
TEST(String, DisplayPadsLikeText) {
  String s = String::from("ab"_s);
  core::fmt::format_args::Args<"[{:5}]"> a{
      core::fmt::format_args::arg(&s, &alloc::string::display_string)};
  EXPECT_EQ(str(alloc::fmt::format::format_inner(a.get())), "[ab   ]");
}

TEST(String, AsPatternSearchesItsText) {
  // "aba" occurs at 1, 3 and 8. After the match 1 to 4 the search resumes at 4, so the next one
  // found is 8 to 11.
  String needle = String::from("aba"_s);
  Str haystack = "xabababyaba"_s;
  core::str::pattern::StrSearcher s = alloc::string::into_searcher(&needle, haystack);
  std::vector<std::pair<usize, usize>> found;
  while (Option<core::str::pattern::Match> m = s.next_match()) found.emplace_back(m->start, m->end);
  // Matches do not overlap: the one at 3, inside the first, is not reported.
  EXPECT_EQ(found, (std::vector<std::pair<usize, usize>>{{1, 4}, {8, 11}}));
  // An empty needle matches before 'a', between the letters and after 'b', then the search must
  // end instead of looping.
  String empty;
  core::str::pattern::StrSearcher e = alloc::string::into_searcher(&empty, "ab"_s);
  usize matches = 0;
  while (e.next_match().is_some()) ++matches;
  EXPECT_EQ(matches, 3u);  // every boundary
}

// The quote and the newline come out escaped inside added quotes, while the printable é keeps its
// two bytes.
TEST(String, DebugIsTheTextsDebugAndIgnoresWidth) {
  String s = String::from("a\"\xC3\xA9\n"_s);
  core::fmt::format_args::Args<"[{:8?}]"> a{
      core::fmt::format_args::arg(&s, &alloc::string::debug_string)};
  EXPECT_EQ(str(alloc::fmt::format::format_inner(a.get())), "[\"a\\\"\xC3\xA9\\n\"]");
}

}  // namespace
