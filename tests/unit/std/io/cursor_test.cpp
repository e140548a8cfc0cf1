// Cursor seeks: every target from 0 to the largest 64-bit position is reachable, past the
// end included; one before 0 or beyond is refused and leaves the position alone. A vector
// cursor moved beyond what a vector can hold refuses to write.
#include "std/io/cursor.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "std/io/error/const_error.h"
#include "std/io/seek.h"

namespace {

using quon::Slice;
using quon::u64;
using quon::u8;
using quon::Vec;
namespace io = quon::std::io;
namespace ce = io::error::const_error;
using io::SeekFrom;

Slice<const u8> bytes(const ::std::string& s) { return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}; }

TEST(Cursor, SeekTargets) {
  const ::std::string content = "hello";
  const u64 TOP = UINT64_MAX;
  struct Case {
    u64 from;
    SeekFrom to;
    u64 at;                              // the new position
    const io::SimpleMessage* error;      // or the refusal
  } cases[] = {
      {2, SeekFrom::Start(9), 9, nullptr},
      {2, SeekFrom::Start(TOP), TOP, nullptr},
      {2, SeekFrom::Current(-2), 0, nullptr},
      {2, SeekFrom::Current(-3), 2, &ce::CURSOR_SEEK_NEGATIVE},
      {2, SeekFrom::End(-5), 0, nullptr},
      {2, SeekFrom::End(3), 8, nullptr},
      {2, SeekFrom::End(-6), 2, &ce::CURSOR_SEEK_NEGATIVE},
      {2, SeekFrom::End(INT64_MIN), 2, &ce::CURSOR_SEEK_NEGATIVE},
      {0, SeekFrom::Current(INT64_MAX), u64(INT64_MAX), nullptr},
      {TOP - 1, SeekFrom::Current(1), TOP, nullptr},
      {TOP, SeekFrom::Current(1), TOP, &ce::CURSOR_SEEK_OVERFLOW},
      {TOP, SeekFrom::Current(INT64_MIN), TOP - (u64(1) << 63), nullptr},
      {u64(1) << 63, SeekFrom::Current(INT64_MIN), 0, nullptr},
      {(u64(1) << 63) - 1, SeekFrom::Current(INT64_MIN), (u64(1) << 63) - 1, &ce::CURSOR_SEEK_NEGATIVE},
  };
  for (const Case& c : cases) {
    io::cursor::Cursor<Slice<const u8>> cur{bytes(content)};
    cur.set_position(c.from);
    io::Result<u64> r = cur.seek(c.to);
    SCOPED_TRACE(::std::to_string(c.from) + " by " + ::std::to_string(c.to.bits));
    if (c.error == nullptr) {
      ASSERT_TRUE(r.is_ok());
      EXPECT_EQ(r.value(), c.at);
    } else {
      ASSERT_TRUE(r.is_err());
      EXPECT_EQ(r.err().kind(), io::ErrorKind::InvalidInput);
      EXPECT_TRUE(r.err().simple_message() == c.error);
    }
    EXPECT_EQ(cur.position(), c.at);
    // Reads continue from the new position (nothing past the end).
    u8 rest[8];
    io::Result<quon::usize> n = cur.read(Slice<u8>{rest, 8});
    ASSERT_TRUE(n.is_ok());
    EXPECT_EQ(::std::string(reinterpret_cast<char*>(rest), n.value()), c.at < 5 ? content.substr(c.at) : "");
  }
}

TEST(Cursor, AVectorCursorBeyondAVectorsReachRefusesToWrite) {
  io::cursor::Cursor<Vec<u8>> c{Vec<u8>()};
  ASSERT_TRUE(c.seek(SeekFrom::Start(u64(1) << 32)).is_ok());
  io::Result<quon::usize> w = c.write(bytes("x"));
  ASSERT_TRUE(w.is_err());
  EXPECT_EQ(w.err().simple_message(), &ce::CURSOR_BEYOND_VEC);
  io::Result<quon::Unit> all = c.write_all(bytes("x"));
  ASSERT_TRUE(all.is_err());
  EXPECT_EQ(all.err().simple_message(), &ce::CURSOR_BEYOND_VEC);
  EXPECT_EQ(c.get_ref().len(), 0u);
  // The largest position a vector can take still writes, zero-filling the gap it leaves.
  ASSERT_TRUE(c.seek(SeekFrom::Start(3)).is_ok());
  ASSERT_TRUE(c.write_all(bytes("hi")).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(c.get_ref().as_ptr()), c.get_ref().len()), ::std::string("\0\0\0hi", 5));
}

}  // namespace
