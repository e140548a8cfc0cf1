/*
 * Checks the encoders that write one character as UTF-8 or UTF-16 into a buffer supplied by the
 * caller. They return the part they filled, and panic with the needed and the available size when
 * the buffer is too short.
 */
#include <gtest/gtest.h>

#include "support/panic_capture.h"
#include "core/char/methods.h"

using namespace quon;
using namespace quon::core::char_::methods;

namespace {

TEST(EncodeRaw, WritesAtTheStartAndReturnsTheEncodedPart) {
  // The last byte is a marker beyond the three-byte slice, so a write past the slice's end would
  // show.
  u8 buf[6] = {0, 0, 0, 0, 0, 0xAA};
  Slice<u8> s = encode_utf8_raw(0x20AC, Slice<u8>{buf, 3}, QUON_HERE);
  ASSERT_EQ(s.len, 3u);
  // The returned slice points into the caller's buffer, so it is valid only as long as buf is.
  EXPECT_EQ(s.ptr, buf);
  EXPECT_EQ(buf[0], 0xE2);
  EXPECT_EQ(buf[1], 0x82);
  EXPECT_EQ(buf[2], 0xAC);
  EXPECT_EQ(buf[5], 0xAA);

  u16 units[2];
  Slice<u16> one = encode_utf16_raw(0xFFFD, Slice<u16>{units, 1}, QUON_HERE);
  ASSERT_EQ(one.len, 1u);
  EXPECT_EQ(units[0], 0xFFFD);
  // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give
  // DE00.
  Slice<u16> pair = encode_utf16_raw(0x1F600, Slice<u16>{units, 2}, QUON_HERE);
  ASSERT_EQ(pair.len, 2u);
  EXPECT_EQ(units[0], 0xD83D);
  EXPECT_EQ(units[1], 0xDE00);
  // The last code point leaves 0xFFFFF, so both halves are 0x3FF: the largest value each surrogate
  // can carry.
  encode_utf16_raw(0x10FFFF, Slice<u16>{units, 2}, QUON_HERE);
  EXPECT_EQ(units[0], 0xDBFF);
  EXPECT_EQ(units[1], 0xDFFF);
}

TEST(EncodeRaw, TooSmallBufferPanicsWithTheSizes) {
  quon::test::PanicCapture cap;
  u8 buf[4];
  u16 units[2];
  EXPECT_EQ(cap.caught_text([&] { encode_utf8_raw(0xE9, Slice<u8>{buf, 1}, QUON_HERE); }),
            "encode_utf8: need 2 bytes to encode U+00E9 but buffer has just 1");
  EXPECT_EQ(cap.caught_text([&] { encode_utf8_raw(0x1F600, Slice<u8>{buf, 0}, QUON_HERE); }),
            "encode_utf8: need 4 bytes to encode U+1F600 but buffer has just 0");
  // The sizes in this message count u16 units: a pair needs 2 and the slice has 1.
  EXPECT_EQ(cap.caught_text([&] { encode_utf16_raw(0x10000, Slice<u16>{units, 1}, QUON_HERE); }),
            "encode_utf16: need 2 bytes to encode U+10000 but buffer has just 1");
  // The panic is reported at the caller's location.
  EXPECT_TRUE(cap.record.file.ends_with("core/char/methods_test.cpp")) << cap.record.file;
}

}  // namespace
