#include "core/internal/byte_reader.h"

#include <gtest/gtest.h>

#include <vector>

using quon::i64;
using quon::u64;
using quon::u8;
using quon::core::internal::byte_reader::ByteReader;

TEST(ByteReader, Leb128) {
  struct Case {
    std::vector<u8> bytes;
    u64 uleb;
    i64 sleb;
  };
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
  ByteReader r{bytes + 1};
  EXPECT_EQ(r.read<quon::u32>(), 0x12345678u);
  EXPECT_EQ(r.read<quon::i16>(), -2);
  EXPECT_EQ(r.ptr, bytes + 7);
}

TEST(ByteReader, BoundedReadsStopAtTheEnd) {
  // The bytes past `end` are valid memory, so a reader that ignored its bound would
  // return them instead of reporting the overrun.
  const u8 bytes[] = {0x01, 0x02, 0x03, 0x80, 0x81, 0x01, 0x7f};
  ByteReader fixed{bytes, bytes + 3};
  EXPECT_EQ(fixed.read<quon::u16>(), 0x0201u);
  EXPECT_FALSE(fixed.overrun);
  EXPECT_EQ(fixed.read<quon::u16>(), 0u);
  EXPECT_TRUE(fixed.overrun);
  EXPECT_EQ(fixed.ptr, bytes + 3);

  // A LEB128 value whose continuation bytes run past the end.
  ByteReader u{bytes + 3, bytes + 5};
  EXPECT_EQ(u.read_uleb128(), 0u);
  EXPECT_TRUE(u.overrun);
  EXPECT_EQ(u.ptr, bytes + 5);
  ByteReader s{bytes + 3, bytes + 5};
  EXPECT_EQ(s.read_sleb128(), 0);
  EXPECT_TRUE(s.overrun);

  // Exactly up to the end is fine.
  ByteReader whole{bytes + 3, bytes + 6};
  EXPECT_EQ(whole.read_uleb128(), 0x4080u);
  EXPECT_FALSE(whole.overrun);
  ByteReader empty{bytes, bytes};
  EXPECT_EQ(empty.read<u8>(), 0u);
  EXPECT_TRUE(empty.overrun);
}
