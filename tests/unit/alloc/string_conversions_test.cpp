/*
 * Checks how String is built from UTF-8 and UTF-16 input, in strict forms that return an error and
 * lossy forms that put U+FFFD where the input is malformed. Besides the text, the tests pin where
 * the bytes live: borrowed from the caller, taken over from a Vec, or newly allocated, as seen
 * through pointers, capacities and an allocation counter. Expected texts are either literal bytes
 * or built by str_of, which goes through String::push, so those rows also depend on push encoding
 * correctly.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <string>
#include <vector>

#include "alloc/borrow.h"
#include "alloc/string.h"
#include "core/char/decode.h"
#include "support/malloc_spy.h"

using namespace quon;

namespace {

// The length is passed along, so a text with a zero byte inside is copied whole.
std::string text(const String& s) { return std::string(s.as_str().ptr, s.as_str().len); }
std::string text(Str s) { return std::string(s.ptr, s.len); }

// Takes ints so that character literals and values such as 0xFF can share one list; u8(x) narrows
// each one.
Vec<u8> vec_of(std::initializer_list<int> b) {
  Vec<u8> v;
  for (int x : b) v.push(u8(x));
  return v;
}

// Takes code points, not bytes: 0x1F600 is one entry here and four bytes in the result.
std::string str_of(std::initializer_list<u32> chars) {
  String s;
  for (u32 c : chars) s.push(c);
  return text(s);
}

TEST(FromUtf8Lossy, BorrowsValidInputAndAllocatesOnceOtherwise) {
  std::string valid = "h\xC3\xA9llo";
  {
    // Created after the input string, so the count covers the conversion and not the setup.
    quon_test::MallocSpy spy;
    alloc::borrow::CowStr c = String::from_utf8_lossy(
        Slice<const u8>{reinterpret_cast<const u8*>(valid.data()), valid.size()});
    EXPECT_TRUE(c.is_borrowed());
    // Equal pointers show that the result views the caller's bytes; such a value must not outlive
    // the input.
    EXPECT_EQ(c.as_str().ptr, valid.data());
    EXPECT_EQ(spy.count(), 0u);
  }
  // Replacements that do not outgrow the input: one allocation of the input's length.
  std::vector<u8> bad = {'a', 0xF0, 0x90, 0x80, 'b', 'c', 'd'};
  // F0 90 80 is the start of a four-byte sequence that 'b' cuts short. It becomes one U+FFFD of
  // three bytes, not three of them, so the text is 1 + 3 + 3 = 7 bytes, exactly the input's
  // length.
  quon_test::MallocSpy spy;
  alloc::borrow::CowStr c = String::from_utf8_lossy(Slice<const u8>{bad.data(), bad.size()});
  EXPECT_TRUE(c.is_owned());
  // text() builds a std::string while the spy is counting, so a text too long for the string's
  // inline storage could add to the malloc count below. The literal is split because 'b' would
  // otherwise be read as another digit of the \xBD escape.
  EXPECT_EQ(text(c.as_str()), "a\xEF\xBF\xBD" "bcd");
  // The two kinds are summed, so the test accepts either entry point for the single allocation.
  EXPECT_EQ(spy.count(quon_test::AllocCall::Malloc) + spy.count(quon_test::AllocCall::PosixMemalign), 1u);
  EXPECT_EQ(spy.count(quon_test::AllocCall::Realloc), 0u);
}

TEST(FromUtf8, TakesTheVectorOverOrHandsItBack) {
  Vec<u8> v = vec_of({'o', 'k'});
  // Read before the move, since v no longer owns the buffer afterwards.
  const u8* p = v.as_ptr();
  auto ok = String::from_utf8(static_cast<Vec<u8>&&>(v));
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok.value().as_ptr(), p);  // no copy

  // Two separate faults: FF can never start a sequence, and F0 90 is cut short by 'c'. The strict
  // form reports just the first, at index 2 after "ab", while the error keeps all 6 bytes.
  auto bad = String::from_utf8(vec_of({'a', 'b', 0xFF, 0xF0, 0x90, 'c'}));
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.err().as_bytes().len, 6u);
  EXPECT_EQ(bad.err().utf8_error().valid_up_to, 2u);
  EXPECT_EQ(quon_test::format_with(alloc::string::display_from_utf8_error, bad.err(), quon_test::Opts{}),
            "invalid utf-8 sequence of 1 bytes from index 2");
  // The cast hands over the error's own bytes, so bad.err() must not be read after this line. Two
  // replacements give 2 + 3 + 3 + 1 = 9 bytes.
  String lossy = static_cast<alloc::string::FromUtf8Error&&>(bad.err()).into_utf8_lossy();
  EXPECT_EQ(text(lossy), "ab\xEF\xBF\xBD\xEF\xBF\xBD" "c");
  EXPECT_EQ(lossy.capacity(), 12u);  // 6 bytes, grown once (doubled) for the 9-byte text
  // Three bad bytes become one three-byte U+FFFD, so the text stays at 1 + 3 + 2 = 6 bytes and no
  // growth is needed.
  String same = static_cast<alloc::string::FromUtf8Error&&>(
                    String::from_utf8(vec_of({'a', 0xF0, 0x90, 0x80, 'c', 'd'})).err())
                    .into_utf8_lossy();
  EXPECT_EQ(text(same), "a\xEF\xBF\xBD" "cd");
  EXPECT_EQ(same.capacity(), 6u);  // the byte count, when the text does not outgrow it

  String kept = String::from_utf8_lossy_owned(vec_of({'x', 'y'}));
  EXPECT_EQ(text(kept), "xy");
  // 0x80 is a continuation byte with nothing before it, so it is replaced on its own.
  EXPECT_EQ(text(String::from_utf8_lossy_owned(vec_of({0x80, 'y'}))), "\xEF\xBF\xBDy");
}

TEST(FromUtf16, PairsSurrogatesAndRejectsLoneOnes) {
  // D83D DE00 is one pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Four units therefore give
  // three characters.
  const u16 ok[] = {'a', 0xD83D, 0xDE00, 0x00E9};
  auto r = String::from_utf16(Slice<const u16>{ok, 4});
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(text(r.value()), str_of({'a', 0x1F600, 0xE9}));
  EXPECT_EQ(r.value().capacity() >= 4u, true);

  struct Row {
    std::vector<u16> units;
    std::string lossy;
  };
  // Each row has a surrogate without a partner. The unit that fails to complete a pair is not
  // swallowed: 'a' survives after D800, and in the last row the second D800 still pairs with DC00
  // to give U+10000.
  const Row rows[] = {
      {{0xD800, 0x0061}, str_of({0xFFFD, 'a'})},
      {{0xDC00, 0xD800}, str_of({0xFFFD, 0xFFFD})},
      {{0x0061, 0xD800}, str_of({'a', 0xFFFD})},
      {{0xD800, 0xD800, 0xDC00}, str_of({0xFFFD, 0x10000})},
  };
  for (const Row& row : rows) {
    Slice<const u16> u{row.units.data(), row.units.size()};
    EXPECT_TRUE(String::from_utf16(u).is_err());
    EXPECT_EQ(text(String::from_utf16_lossy(u)), row.lossy);
  }
  EXPECT_EQ(quon_test::format_with(alloc::string::display_from_utf16_error,
                                   alloc::string::FromUtf16Error{}, quon_test::Opts{}),
            "invalid utf-16: lone surrogate found");
  // The error carries the offending unit, printed in lowercase hex without a prefix.
  core::char_::decode::DecodeUtf16Error e{0xD83D};
  EXPECT_EQ(quon_test::format_with(core::char_::decode::display_decode_utf16_error, e, quon_test::Opts{}),
            "unpaired surrogate found: d83d");
}

TEST(FromUtf16, BothByteOrdersAlignedOrNot) {
  // "é😀" in both orders, placed at an even and an odd address.
  const u8 le[] = {0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
  const u8 be[] = {0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00};
  std::string want = str_of({0xE9, 0x1F600});
  // Aligned to 4, so buf + 0 is even and buf + 1 is odd for certain. The input must not be read
  // through a u16 pointer without regard to its address.
  alignas(4) u8 buf[16];
  for (usize off = 0; off < 2; ++off) {
    memcpy(buf + off, le, 6);
    auto r = String::from_utf16le(Slice<const u8>{buf + off, 6});
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(text(r.value()), want);
    EXPECT_EQ(text(String::from_utf16le_lossy(Slice<const u8>{buf + off, 6})), want);
    // Overwrites the little-endian bytes in place; r owns its text and was already compared.
    memcpy(buf + off, be, 6);
    auto s = String::from_utf16be(Slice<const u8>{buf + off, 6});
    ASSERT_TRUE(s.is_ok());
    EXPECT_EQ(text(s.value()), want);
    EXPECT_EQ(text(String::from_utf16be_lossy(Slice<const u8>{buf + off, 6})), want);
  }
  // An odd byte count fails, or ends in one U+FFFD in the lossy forms.
  const u8 three[] = {0x61, 0x00, 0x62};
  EXPECT_TRUE(String::from_utf16le(Slice<const u8>{three, 3}).is_err());
  EXPECT_EQ(text(String::from_utf16le_lossy(Slice<const u8>{three, 3})), str_of({'a', 0xFFFD}));
  EXPECT_EQ(text(String::from_utf16be_lossy(Slice<const u8>{three, 3})), str_of({0x6100, 0xFFFD}));
  // Reads as D800 0061: an even byte count, so the failure comes from the lone surrogate and not
  // from the length.
  const u8 lone_be[] = {0xD8, 0x00, 0x00, 0x61};
  EXPECT_TRUE(String::from_utf16be(Slice<const u8>{lone_be, 4}).is_err());
  EXPECT_EQ(text(String::from_utf16be_lossy(Slice<const u8>{lone_be, 4})), str_of({0xFFFD, 'a'}));
}

}  // namespace
