// Seeking through buffered readers and writers: which seeks the inner object sees, what
// stays buffered, and that the caller's position is the inner position less the unread
// bytes after every seek, failed ones included. The reader cases run on the scripted
// seeker and again on a real file.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "std/io/buffered/bufreader.h"
#include "std/io/buffered/bufwriter.h"
#include "std/io/cursor.h"
#include "std/io/seek.h"
#include "std/sys/fd/unix.h"
#include "support/panic_capture.h"
#include "support/scripted_io.h"

namespace {

using namespace quon_test;
using quon::Slice;
using quon::u64;
using quon::u8;
using quon::usize;
using quon::Vec;
namespace io = quon::std::io;
using io::SeekFrom;
using io::buffered::bufreader::BufReader;
using io::buffered::bufwriter::BufWriter;
using quon::std::sys::fd::unix::FileDesc;
using Calls = ::std::vector<::std::string>;

Slice<const u8> bytes(const ::std::string& s) { return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}; }
::std::string str(Slice<const u8> s) { return ::std::string(reinterpret_cast<const char*>(s.ptr), s.len); }

// Each digit equals its own offset, so a byte read back tells which position it came from.
const ::std::string CONTENT = "0123456789";
constexpr usize CAPACITY = 4;
// Positions are not negative, so -1 cannot be mistaken for a successful seek.
constexpr int64_t FAILS = -1;

// One seek: the reads that set it up, the operation, and the state expected afterwards. Rows
// without scripted errors must give the same outcome on the scripted seeker and on a real file.
struct ReaderCase {
  const char* name;
  ::std::vector<usize> reads;  // read sizes before the seek; {1} leaves "123" unread, the inner reader at 4
  bool relative;               // seek_relative(by) rather than seek(to)
  SeekFrom to;
  int64_t by;
  ::std::vector<int> seek_errors;  // scripted failures: such cases run on the scripted seeker only
  Calls seeks;                     // what the inner reader is asked
  int64_t result;                  // seek's new position (0 for seek_relative), or FAILS
  io::ErrorKind kind;              // of the failure
  ::std::string unread;            // the buffer afterwards
  u64 at;                          // the caller's position afterwards
};

constexpr int64_t MIN = INT64_MIN;
const io::ErrorKind INVALID = io::ErrorKind::InvalidInput;
// Stands for "no failure": run_case starts out with it, so a successful row compares equal.
const io::ErrorKind NONE = io::ErrorKind::Other;

// After {1} the inner reader is at 4 and the caller at 1, so Current(2) becomes 2 - 3 = -1 and
// lands on 3. For MIN up to MIN + 2 that subtraction does not fit an int64_t, so the reader seeks
// by -3, dropping the buffer, and then by the offset; MIN + 3 still fits in one seek. After {4, 1}
// the caller is at 5 within the fill 4567 and the inner reader at 8, so -1 stays in the buffer,
// while -2 becomes -5 and reaches 3.
const ReaderCase READER_CASES[] = {
    {"current moves from the caller's position", {1}, false, SeekFrom::Current(2), 0, {}, {"Current(-1)"}, 3, NONE, "", 3},
    {"current by 0 still discards", {1}, false, SeekFrom::Current(0), 0, {}, {"Current(-3)"}, 1, NONE, "", 1},
    {"current into the buffer still discards", {1}, false, SeekFrom::Current(1), 0, {}, {"Current(-2)"}, 2, NONE, "", 2},
    {"start is forwarded", {1}, false, SeekFrom::Start(7), 0, {}, {"Start(7)"}, 7, NONE, "", 7},
    {"end is forwarded", {1}, false, SeekFrom::End(-2), 0, {}, {"End(-2)"}, 8, NONE, "", 8},
    {"a refused seek keeps the buffer", {1}, false, SeekFrom::Current(-2), 0, {}, {"Current(-5)"}, FAILS, INVALID, "123", 1},
    {"overflow: back over the unread bytes, then the offset", {1}, false, SeekFrom::Current(MIN), 0, {},
     {"Current(-3)", "Current(-9223372036854775808)"}, FAILS, INVALID, "", 1},
    {"overflow by one: still two seeks", {1}, false, SeekFrom::Current(MIN + 2), 0, {},
     {"Current(-3)", "Current(-9223372036854775806)"}, FAILS, INVALID, "", 1},
    {"no overflow at the boundary: one seek", {1}, false, SeekFrom::Current(MIN + 3), 0, {},
     {"Current(-9223372036854775808)"}, FAILS, INVALID, "123", 1},
    {"a failing inner seek keeps the buffer", {1}, false, SeekFrom::Current(2), 0, {ESPIPE}, {"Current(-1)"}, FAILS,
     io::ErrorKind::NotSeekable, "123", 1},
    {"overflow whose first seek fails keeps the buffer", {1}, false, SeekFrom::Current(MIN), 0, {ESPIPE},
     {"Current(-3)"}, FAILS, io::ErrorKind::NotSeekable, "123", 1},
    {"relative forward inside the buffer: no seek", {1}, true, {}, 2, {}, {}, 0, NONE, "3", 3},
    {"relative to the end of the buffer: no seek", {1}, true, {}, 3, {}, {}, 0, NONE, "", 4},
    {"relative past the buffer: a seek", {1}, true, {}, 4, {}, {"Current(1)"}, 0, NONE, "", 5},
    {"relative back over consumed bytes: no seek", {1}, true, {}, -1, {}, {}, 0, NONE, "0123", 0},
    {"relative back before the start", {1}, true, {}, -2, {}, {"Current(-5)"}, FAILS, INVALID, "123", 1},
    {"relative back inside a later fill: no seek", {4, 1}, true, {}, -1, {}, {}, 0, NONE, "4567", 4},
    {"relative back before a later fill: a seek", {4, 1}, true, {}, -2, {}, {"Current(-5)"}, 0, NONE, "", 3},
    {"relative by the most negative offset overflows", {1}, true, {}, MIN, {},
     {"Current(-3)", "Current(-9223372036854775808)"}, FAILS, INVALID, "", 1},
};

// Runs one case on `r` and checks everything but the inner calls: `before` runs right
// before the operation, `after` right after it, before the position query's own seek.
template <class R, class Before, class After>
void run_case(const ReaderCase& c, BufReader<R>& r, Before&& before, After&& after) {
  SCOPED_TRACE(c.name);
  for (usize n : c.reads) {
    u8 sink[16];
    io::Result<usize> got = r.read(Slice<u8>{sink, n});
    ASSERT_TRUE(got.is_ok());
    ASSERT_EQ(got.value(), n);
  }
  before();
  int64_t result = FAILS;
  io::ErrorKind kind = NONE;
  if (c.relative) {
    io::Result<quon::Unit> res = r.seek_relative(c.by);
    // seek_relative reports no position, so 0 stands for success.
    if (res.is_ok()) result = 0; else kind = res.err().kind();
  } else {
    io::Result<u64> res = r.seek(c.to);
    if (res.is_ok()) result = int64_t(res.value()); else kind = res.err().kind();
  }
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(kind, c.kind);
  EXPECT_EQ(str(r.buffer()), c.unread);
  after();
  io::Result<u64> here = r.stream_position();
  ASSERT_TRUE(here.is_ok());
  EXPECT_EQ(here.value(), c.at);
  u8 next = 0;
  // The position alone could be right while stale bytes remain in the buffer, so the next byte is
  // read and compared too. The expected positions are all below 10, which leaves a byte to read.
  io::Result<usize> one = r.read(Slice<u8>{&next, 1});
  ASSERT_TRUE(one.is_ok());
  ASSERT_EQ(one.value(), 1u);
  EXPECT_EQ(char(next), CONTENT[c.at]);
}

TEST(BufReaderSeek, OnTheScriptedSeeker) {
  for (const ReaderCase& c : READER_CASES) {
    BufReader<ScriptedSeeker> r(CAPACITY, ScriptedSeeker{CONTENT, c.seek_errors});
    // Taken right before the operation, so the reads that set up the case do not count. An
    // unchanged number afterwards shows that seeking did not refill the buffer.
    usize reads_before = 0;
    run_case(
        c, r, [&] { reads_before = r.get_ref().reads.size(); },
        [&] {
          EXPECT_EQ(r.get_ref().seeks, c.seeks);
          EXPECT_EQ(r.get_ref().reads.size(), reads_before) << "the seek read";
        });
  }
}

TEST(BufReaderSeek, OnARealFile) {
  char path[] = "/tmp/quon_bufseek_XXXXXX";
  int raw = mkstemp64(path);
  ASSERT_GE(raw, 0);
  // The open descriptor keeps the file alive without its name, so nothing is left in /tmp however
  // the test ends.
  unlink(path);
  ASSERT_EQ(write(raw, CONTENT.data(), CONTENT.size()), ssize_t(CONTENT.size()));
  FileDesc file = FileDesc::from_raw_fd(raw);
  for (const ReaderCase& c : READER_CASES) {
    // A scripted failure cannot be arranged on a regular file.
    if (!c.seek_errors.empty()) continue;
    io::Result<quon::std::sys::fd::unix::FileDesc> own = file.try_clone();
    ASSERT_TRUE(own.is_ok());
    // A duplicated descriptor shares its file offset with the original, so rewinding file also
    // puts the copy back to 0. Without this, a case would start where the previous one stopped.
    ASSERT_TRUE(file.seek(SeekFrom::Start(0)).is_ok());
    BufReader<FileDesc> r(CAPACITY, static_cast<FileDesc&&>(own.value()));
    run_case(c, r, [] {}, [] {});
  }
}

TEST(BufReaderSeek, AnInnerPositionBelowTheUnreadCountPanics) {
  BufReader<ScriptedSeeker> r(CAPACITY, ScriptedSeeker{CONTENT});
  u8 b;
  ASSERT_TRUE(r.read(Slice<u8>{&b, 1}).is_ok());
  r.get_mut().pos = 2;  // a broken reader: 3 bytes unread, yet only 2 behind it
  quon::test::PanicCapture cap;
  // The caller's position would be 2 - 3, which has no value as a u64; the panic takes the place
  // of a huge wrapped number.
  EXPECT_EQ(cap.caught_text([&] { (void)r.stream_position(); }),
            "the inner reader's position 2 is before its 3 unread buffered bytes");
}

TEST(BufWriterSeek, TheBufferGoesOutBeforeTheSeek) {
  struct Case {
    const char* name;
    ::std::string buffered;
    ::std::vector<Step> script;
    Calls calls;
    bool ok;
    ::std::string left;
  } cases[] = {
      {"buffered bytes are written first", "abc", {}, {"abc", "seek Start(1)"}, true, ""},
      {"nothing buffered: only the seek", "", {}, {"seek Start(1)"}, true, ""},
      {"a partial flush is finished first", "abc", {accept(1)}, {"abc", "bc", "seek Start(1)"}, true, ""},
      {"a failed flush: no seek, the rest stays", "abc", {accept(1), os_error(ENOSPC)}, {"abc", "bc"}, false, "bc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With room for 16 bytes, the writes below are merely buffered, so the recorded calls come
    // from the seek.
    BufWriter<ScriptedSeekWriter> w(16, ScriptedSeekWriter{c.script});
    ASSERT_TRUE(w.write(bytes(c.buffered)).is_ok());
    // In the last row the flush gets a accepted, then bc fails with ENOSPC. Seeking anyway would
    // make bc land at the new position later, so the seek is given up and bc stays buffered.
    io::Result<u64> r = w.seek(SeekFrom::Start(1));
    EXPECT_EQ(r.is_ok(), c.ok);
    if (r.is_ok()) {
      EXPECT_EQ(r.value(), 1u);
    }
    EXPECT_EQ(w.get_ref().calls, c.calls);
    EXPECT_EQ(str(w.buffer()), c.left);
    (void)w.into_parts();  // no flush on the way out
  }
}

TEST(BufWriterSeek, WritesLandWhereTheSeeksPutThem) {
  // The first seek writes abcdef and moves to 2. XY waits in the buffer until the second seek
  // writes it over cd, and then End(0) gives 6, the unchanged length. The ! goes out with the
  // explicit flush and extends the data to 7 bytes.
  BufWriter<io::cursor::Cursor<Vec<u8>>> w(16, io::cursor::Cursor<Vec<u8>>{Vec<u8>()});
  ASSERT_TRUE(w.write(bytes("abcdef")).is_ok());
  ASSERT_TRUE(w.seek(SeekFrom::Start(2)).is_ok());
  ASSERT_TRUE(w.write(bytes("XY")).is_ok());
  io::Result<u64> end = w.seek(SeekFrom::End(0));
  ASSERT_TRUE(end.is_ok());
  EXPECT_EQ(end.value(), 6u);
  ASSERT_TRUE(w.write(bytes("!")).is_ok());
  ASSERT_TRUE(w.flush().is_ok());
  EXPECT_EQ(str(w.get_ref().get_ref().as_slice()), "abXYef!");
}

}  // namespace
