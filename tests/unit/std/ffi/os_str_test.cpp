/*
 * Exercises strings that may hold bytes outside UTF-8: how they print, convert, get cut and grow.
 * Inputs are spelled as byte escapes and wrapped by a helper, output goes through a capturing
 * formatter, and cuts that panic are compared by their message. The expected values rest on one
 * distinction: runs of valid text are treated as characters, and bytes outside them are replaced,
 * escaped or left alone.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <string>
#include <vector>

#include "std/ffi/os_str.h"
#include "support/panic_capture.h"

using namespace quon;
using quon::std::ffi::os_str::OsStr;
using quon::std::ffi::os_str::OsString;

namespace {

// The slice points into the storage of s, so with a literal argument the temporary string behind
// it lasts until the end of the full expression.
OsStr os(const ::std::string& s) {
  return OsStr::from_bytes(Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()});
}

::std::string show(const OsStr& s, quon_test::Opts o = {}) {
  return quon_test::format_with(quon::std::ffi::os_str::display_os_str, s, o);
}

TEST(OsStrDisplay, LossyAndPaddedOnlyWhereTheTextIsValid) {
  quon_test::Opts w10;
  w10.width = 10;
  w10.align = core::fmt::Alignment::Right;
  // The literals are split after \xFF because a hex escape takes in as many hex digits as follow,
  // and b is one. EF BF BD is U+FFFD in UTF-8.
  EXPECT_EQ(show(os("a\xFF" "b")), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(show(os("a\xFF" "b"), w10), "a\xEF\xBF\xBD         b");  // only the final run
  EXPECT_EQ(show(os("abc"), w10), "       abc");                   // valid: as a string
  EXPECT_EQ(show(os(""), w10), "          ");
  // E2 82 opens a three-byte sequence that never finishes; the two bytes together give one
  // replacement character, not two.
  EXPECT_EQ(show(os("x\xE2\x82")), "x\xEF\xBF\xBD");  // ends inside a sequence
  quon_test::Opts p1;
  p1.precision = 1;
  // The precision also applies to the final run: bcd is cut to b, and the replacement character in
  // front is not counted.
  EXPECT_EQ(show(os("\xFF" "bcd"), p1), "\xEF\xBF\xBD" "b");
  // Debug spells the bad byte out as \xFF where Display replaces it, and it escapes the apostrophe
  // too.
  EXPECT_EQ(quon_test::format_with(quon::std::ffi::os_str::debug_os_str, os("a'\xFF"), quon_test::Opts{}),
            "\"a\\'\\xFF\"");
}

TEST(OsStrConversions, TextAsciiCaseAndTrimming) {
  auto t = os("h\xC3\xA9").to_str();
  ASSERT_TRUE(t.is_ok());
  EXPECT_EQ(t.value().len, 3u);
  // 0x80 is a continuation byte with no lead byte before it, so one good byte precedes the error.
  EXPECT_EQ(os("a\x80").to_str().err().valid_up_to, 1u);

  // @ and [ are the ASCII neighbours of A and Z, so a range check off by one would change them. C3
  // 89 is a capital letter too, but stays as it is because just ASCII letters are mapped. The
  // upper-case half does the same with ` and {.
  OsString lower = os("AbZ\xC3\x89[@").to_ascii_lowercase();
  Slice<const u8> l = lower.as_os_str().as_bytes();
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(l.ptr), l.len), "abz\xC3\x89[@");
  OsString upper = os("az{`\xC3\xA9").to_ascii_uppercase();
  Slice<const u8> u = upper.as_os_str().as_bytes();
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(u.ptr), u.len), "AZ{`\xC3\xA9");

  OsString s;
  Vec<u8>& v = s.as_mut_vec();
  v.reserve(40);
  v.push('x');
  // The cast is a move: the conversion consumes s and cuts a capacity of at least 40 down to the
  // length, 1. An empty string gives up its reserve altogether.
  Vec<u8> boxed = static_cast<OsString&&>(s).into_boxed_os_str();
  EXPECT_EQ(boxed.capacity(), 1u);
  OsString empty;
  empty.as_mut_vec().reserve(8);
  EXPECT_EQ(static_cast<OsString&&>(empty).into_boxed_os_str().capacity(), 0u);
}

TEST(OsStrBoundary, CutsMayNotSplitACharacter) {
  using quon::test::PanicCapture;
  auto check = [](const ::std::string& s, usize i) {
    OsStr o = os(s);
    o.as_inner().check_public_boundary(i);
  };
  // Allowed: the ends, beside ASCII, and before or after whole characters (also when the
  // other side is not UTF-8).
  const ::std::pair<::std::string, usize> fine[] = {
      {"\xC3\xA9", 0}, {"\xC3\xA9", 2}, {"a\xC3\xA9", 1}, {"\xC3\xA9\xC3\xA9", 2},
      {"\xFF\xC3\xA9", 1}, {"\xC3\xA9\xFF", 2}, {"\xE2\x82\xAC\xF0\x9F\x98\x80", 3}, {"\xF0\x9F\x98\x80\xC3\xA9", 4},
  };
  for (const auto& [s, i] : fine) check(s, i);
  PanicCapture cap;
  EXPECT_EQ(cap.caught_text([&] { check("\xC3\xA9", 1); }), "byte index 1 is not an OsStr boundary");
  EXPECT_EQ(cap.caught_text([&] { check("\xE2\x82\xAC", 2); }), "byte index 2 is not an OsStr boundary");
  // Index 3 lies past the 2 bytes, which is reported as a range error and not as a bad boundary.
  EXPECT_EQ(cap.caught_text([&] { check("\xC3\xA9", 3); }), "mid > len");
  // Between two bytes that belong to no character at all there is no boundary either.
  EXPECT_EQ(cap.caught_text([&] { check("\xFF\xFF", 1); }), "byte index 1 is not an OsStr boundary");
}

TEST(OsStringSink, AppendsAndNeverFails) {
  OsString s;
  core::fmt::WriteRef w = s.as_write();
  EXPECT_EQ(w.vtable->write_str(w.data, "ab", 2), core::fmt::Result::Ok);
  // A character is appended as its UTF-8 bytes: U+00E9 becomes C3 A9.
  EXPECT_EQ(w.vtable->write_char(w.data, 0xE9), core::fmt::Result::Ok);
  Slice<const u8> b = s.as_os_str().as_bytes();
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(b.ptr), b.len), "ab\xC3\xA9");
}

}  // namespace
