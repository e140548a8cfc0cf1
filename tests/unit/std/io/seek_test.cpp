// The provided seek operations: the object's own where it has one, else the default made
// of plain seeks, whose calls the scripted seeker shows.
#include "std/io/seek.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "std/io/cursor.h"
#include "support/scripted_io.h"

namespace {

using namespace quon_test;
using quon::Slice;
using quon::u64;
using quon::u8;
namespace io = quon::std::io;
namespace seek = io::seek;
using Calls = ::std::vector<::std::string>;

TEST(Seek, StreamLenSeeksToTheEndAndBackOnlyWhenItMoved) {
  struct Case {
    u64 from;
    Calls seeks;
  } cases[] = {
      {3, {"Current(0)", "End(0)", "Start(3)"}},
      {10, {"Current(0)", "End(0)"}},
      {12, {"Current(0)", "End(0)", "Start(12)"}},
  };
  for (const Case& c : cases) {
    ScriptedSeeker f{"0123456789"};
    f.pos = c.from;
    io::Result<u64> len = seek::stream_len(f);
    ASSERT_TRUE(len.is_ok());
    EXPECT_EQ(len.value(), 10u);
    EXPECT_EQ(f.seeks, c.seeks);
    EXPECT_EQ(f.pos, c.from);
  }
  // A failing seek is returned as it is.
  ScriptedSeeker f{"0123456789", {0, ESPIPE}};
  io::Result<u64> len = seek::stream_len(f);
  ASSERT_TRUE(len.is_err());
  EXPECT_EQ(len.err().raw_os_error().unwrap_or(0), ESPIPE);
  EXPECT_EQ(f.seeks, (Calls{"Current(0)", "End(0)"}));
}

TEST(Seek, TheDefaultsAreSeeksAndAnObjectsOwnAreUsed) {
  ScriptedSeeker f{"0123456789"};
  f.pos = 4;
  ASSERT_TRUE(seek::seek_relative(f, -3).is_ok());
  ASSERT_TRUE(seek::stream_position(f).is_ok());
  ASSERT_TRUE(seek::rewind(f).is_ok());
  EXPECT_EQ(f.seeks, (Calls{"Current(-3)", "Current(0)", "Start(0)"}));
  EXPECT_EQ(f.pos, 0u);

  // A cursor answers its position and length itself, past the end too.
  const u8 data[5] = {1, 2, 3, 4, 5};
  io::cursor::Cursor<Slice<const u8>> c{Slice<const u8>{data, 5}};
  c.set_position(7);
  EXPECT_EQ(seek::stream_len(c).value(), 5u);
  EXPECT_EQ(seek::stream_position(c).value(), 7u);
  EXPECT_EQ(c.position(), 7u);
}

}  // namespace
