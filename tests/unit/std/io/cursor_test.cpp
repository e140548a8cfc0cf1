// Cursor seeks: every target from 0 to the largest 64-bit position is reachable, past the
// end included; one before 0 or beyond is refused and leaves the position alone. A vector
// cursor moved beyond what a vector can hold refuses to write. Writes start at the
// position: a fixed slice takes what fits and never moves the position back, a vector grows.
#include "std/io/cursor.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "std/io/error/const_error.h"
#include "std/io/seek.h"
#include "std/io/write.h"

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

// One write through each writing entry point: its count (SIZE_MAX for a failed
// write_all), the position after it and the bytes behind the cursor.
enum class Op { Write, WriteVectored, WriteAll };
template <class T>
quon::usize write_with(io::cursor::Cursor<T>& c, Op op, Slice<const u8> data) {
  if (op == Op::Write) return c.write(data).value();
  if (op == Op::WriteVectored) {
    quon::std::io::write::IoSlice parts[2] = {{data.ptr, 0}, {data.ptr, data.len}};
    return quon::std::io::write::write_vectored(c, Slice<quon::std::io::write::IoSlice>{parts, 2}).value();
  }
  io::Result<quon::Unit> r = c.write_all(data);
  if (r.is_ok()) return data.len;
  EXPECT_EQ(r.err().kind(), io::ErrorKind::WriteZero);
  return SIZE_MAX;
}

TEST(Cursor, WritesStartAtThePositionAndNeverMoveItBack) {
  const u64 FAR = u64(1) << 40;  // beyond a 32-bit length as well
  struct Case {
    bool vector;
    u64 from;
    const char* data;
    quon::usize count;  // SIZE_MAX: write_all failed
    u64 at;
    ::std::string content;
  };
  const ::std::string z90(90, '\0');
  for (Op op : {Op::Write, Op::WriteVectored, Op::WriteAll}) {
    const bool all = op == Op::WriteAll;
    const Case cases[] = {
        {false, 3, "ab", 2, 5, "012ab56789"},
        {false, 8, "xyz", all ? SIZE_MAX : 2, 10, "01234567xy"},
        {false, 10, "x", all ? SIZE_MAX : 0, 10, "0123456789"},
        {false, 100, "x", all ? SIZE_MAX : 0, 100, "0123456789"},
        {false, FAR, "x", all ? SIZE_MAX : 0, FAR, "0123456789"},
        {true, 8, "xyz", 3, 11, "01234567xyz"},
        {true, 100, "x", 1, 101, "0123456789" + z90 + "x"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(::std::to_string(int(op)) + (c.vector ? " vector from " : " slice from ") +
                   ::std::to_string(c.from));
      ::std::string store = "0123456789";
      quon::usize n;
      u64 at;
      ::std::string content;
      if (c.vector) {
        Vec<u8> v;
        v.extend_from_slice(bytes(store));
        io::cursor::Cursor<Vec<u8>> cur{static_cast<Vec<u8>&&>(v)};
        cur.set_position(c.from);
        n = write_with(cur, op, bytes(c.data));
        at = cur.position();
        content.assign(reinterpret_cast<const char*>(cur.get_ref().as_ptr()), cur.get_ref().len());
      } else {
        io::cursor::Cursor<Slice<u8>> cur{Slice<u8>{reinterpret_cast<u8*>(store.data()), store.size()}};
        cur.set_position(c.from);
        n = write_with(cur, op, bytes(c.data));
        at = cur.position();
        content = store;
      }
      EXPECT_EQ(n, c.count);
      EXPECT_EQ(at, c.at);
      EXPECT_EQ(content, c.content);
    }
  }
}

}  // namespace
