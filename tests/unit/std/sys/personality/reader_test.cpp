/*
 * Checks a byte cursor that decodes LEB128 and fixed-size values from raw memory. The tests
 * compare the decoded value and also where the cursor stops, since the next read starts there.
 */
#include "std/sys/personality/reader.h"

#include <gtest/gtest.h>

#include <vector>

using quon::i64;
using quon::u64;
using quon::u8;
using quon::std::sys::personality::reader::ByteReader;

TEST(ByteReader, Leb128) {
  struct Case {
    std::vector<u8> bytes;
    u64 uleb;
    i64 sleb;
  };
  // For 0x80 0x7f the payloads give 0x7f << 7 = 0x3f80; read as signed, bit 6 of the last byte
  // extends the sign from bit 14, so 0x3f80 - 0x4000 = -128.
  const Case cases[] = {
      {{0x00}, 0, 0},
      {{0x7f}, 0x7f, -1},                 // bit 6 of the last byte is the sign
      {{0x3f}, 0x3f, 63},
      {{0x80, 0x01}, 0x80, 0x80},
      {{0x80, 0x7f}, 0x3f80, -128},
      {{0xe5, 0x8e, 0x26}, 624485, 624485},
      {{0xc0, 0xbb, 0x78}, 0x1e1dc0, -123456},
      // Ten bytes: all 64 bits; no sign extension once 64 bits were read.
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}, ~u64(0), -1},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7f}, u64(1) << 63,
       i64(u64(1) << 63)},
  };
  for (const Case& c : cases) {
    ByteReader u{c.bytes.data()};
    EXPECT_EQ(u.read_uleb128(), c.uleb) << "case of " << c.bytes.size() << " bytes";
    EXPECT_EQ(u.ptr, c.bytes.data() + c.bytes.size());
    ByteReader s{c.bytes.data()};
    EXPECT_EQ(s.read_sleb128(), c.sleb) << "case of " << c.bytes.size() << " bytes";
    EXPECT_EQ(s.ptr, c.bytes.data() + c.bytes.size());
  }
}

TEST(ByteReader, FixedSizeValuesAreUnaligned) {
  const u8 bytes[] = {0xaa, 0x78, 0x56, 0x34, 0x12, 0xfe, 0xff};
  // Starts past the 0xaa filler; the low byte comes first, so 0xfe 0xff reads as 0xfffe, which is
  // -2.
  ByteReader r{bytes + 1};
  EXPECT_EQ(r.read<quon::u32>(), 0x12345678u);
  EXPECT_EQ(r.read<quon::i16>(), -2);
  EXPECT_EQ(r.ptr, bytes + 7);
}
