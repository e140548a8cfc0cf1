// Descriptor calls on real descriptors: signals that interrupt blocked calls, short writes
// through a small pipe, EPIPE, ENOSPC, EMFILE, offsets above 4 GiB, duplicates, seeks.
#include "std/sys/fd/unix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "alloc/fmt/format.h"
#include "core/fmt/format_args.h"
#include "std/io/pipe.h"
#include "std/io/read.h"
#include "std/io/seek.h"
#include "std/io/write.h"
#include "support/panic_capture.h"

namespace {

using quon::Slice;
using quon::u8;
using quon::usize;
using quon::Vec;
namespace io = quon::std::io;
using quon::std::sys::fd::unix::FileDesc;
using quon::std::sys::fd::unix::IoSliceMut;

::std::string pattern(usize n) {
  ::std::string s(n, '\0');
  // Stepping by 7 repeats every 26 bytes, and i / 251 moves the sequence on by one letter every
  // 251 bytes: byte 250 is 'i' and byte 251 is 'q', not 'p'. A lost or repeated 4096-byte block
  // therefore shifts what follows by 10 or 11 letters and shows in a comparison.
  for (usize i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + i / 251) % 26);
  return s;
}
// Borrows the string's storage, so a temporary argument is good only until the end of the full
// expression that makes the call.
Slice<const u8> bytes(const ::std::string& s) { return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}; }
::std::string str(const Vec<u8>& v) { return ::std::string(reinterpret_cast<const char*>(v.as_ptr()), v.len()); }

io::pipe::Pipe make_pipe() {
  auto p = io::pipe::pipe();
  EXPECT_TRUE(p.is_ok());
  // The cast to an rvalue reference moves both ends out of the result.
  return static_cast<io::pipe::Pipe&&>(p.value());
}

// A signal handler installed without SA_RESTART, so a blocked call returns EINTR.
void on_signal(int) {}
// Signal dispositions are process-wide, so the previous one is put back on destruction. Tests
// declare this first, which destroys it last: SIGUSR1 would kill the process by default, so the
// handler has to outlive the signalling thread.
struct InterruptingSignal {
  struct sigaction old {};
  InterruptingSignal() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGUSR1, &sa, &old);
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &old, nullptr); }
};

TEST(FileDesc, ABlockedReadReportsTheSignalAndReadExactRetriesIt) {
  InterruptingSignal sig;
  io::pipe::Pipe p = make_pipe();
  // The signal is aimed at this thread, because one sent to the whole process could be delivered
  // to the helper and leave the read blocked.
  pthread_t me = pthread_self();
  u8 buf[4];
  {
    // Signals until the read has returned, so one surely lands while it is blocked.
    ::std::atomic<bool> returned{false};
    ::std::thread t([&] {
      while (!returned.load()) {
        usleep(20000);
        if (!returned.load()) pthread_kill(me, SIGUSR1);
      }
    });
    // Nothing is written and the write end stays open, so neither data nor end of file can finish
    // this read; only the signal can.
    io::Result<usize> r = p.reader.read(Slice<u8>{buf, 4});
    returned.store(true);
    t.join();
    ASSERT_TRUE(r.is_err());
    EXPECT_TRUE(r.err().is_interrupted());
  }
  ::std::thread t([&] {
    usleep(50000);
    pthread_kill(me, SIGUSR1);
    usleep(50000);
    (void)io::write::write_all(p.writer, bytes("wxyz"));
  });
  // The helper signals after about 50 ms and writes 50 ms later, so read_exact has to go back to
  // reading after the interruption to get its four bytes.
  io::Result<quon::Unit> r = io::read::read_exact(p.reader, Slice<u8>{buf, 4});
  t.join();
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), 4), "wxyz");
}

TEST(FileDesc, AnInterruptedPartialWriteLosesAndRepeatsNothing) {
  InterruptingSignal sig;
  io::pipe::Pipe p = make_pipe();
  // A pipe this small cannot hold the 1 MiB of data, so the writer blocks with part of it already
  // transferred.
  ASSERT_GE(fcntl(p.writer.as_raw_fd(), F_SETPIPE_SZ, 4096), 0);
  const ::std::string data = pattern(1 << 20);
  pthread_t me = pthread_self();
  Vec<u8> got;
  ::std::thread t([&] {
    usleep(50000);  // the writer is blocked in a partial write by now
    // A write interrupted after moving some bytes returns that short count, not EINTR; write_all
    // must resume exactly there. Reading starts only after the signal, so the pipe stays full
    // until then.
    pthread_kill(me, SIGUSR1);
    (void)io::read::read_to_end(p.reader, got);
  });
  io::Result<quon::Unit> w = io::write::write_all(p.writer, bytes(data));
  ASSERT_TRUE(w.is_ok());
  { io::pipe::PipeWriter closing = static_cast<io::pipe::PipeWriter&&>(p.writer); }
  // read_to_end stops only at end of file, so the write end has to be closed before this join or
  // it would wait for good.
  t.join();
  EXPECT_TRUE(str(got) == data);
}

TEST(FileDesc, BrokenPipeAndFullDevice) {
  // By default SIGPIPE would end the process before the write could return EPIPE.
  signal(SIGPIPE, SIG_IGN);
  io::pipe::Pipe p = make_pipe();
  { io::pipe::PipeReader closing = static_cast<io::pipe::PipeReader&&>(p.reader); }
  io::Result<quon::Unit> w = io::write::write_all(p.writer, bytes("x"));
  ASSERT_TRUE(w.is_err());
  EXPECT_EQ(w.err().kind(), io::ErrorKind::BrokenPipe);

  // Every write to this device fails with ENOSPC. Where it is absent the test is marked skipped,
  // though the broken-pipe half above has already been checked.
  int raw_full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (raw_full < 0) GTEST_SKIP() << "no /dev/full here for the full-device case";
  FileDesc full = FileDesc::from_raw_fd(raw_full);
  io::Result<quon::Unit> f = io::write::write_all(full, bytes("x"));
  ASSERT_TRUE(f.is_err());
  EXPECT_EQ(f.err().kind(), io::ErrorKind::StorageFull);
  EXPECT_EQ(*f.err().raw_os_error(), ENOSPC);
}

TEST(FileDesc, DuplicatesAreCloseOnExecAboveTheStandardDescriptors) {
  io::pipe::Pipe p = make_pipe();
  EXPECT_NE(fcntl(p.reader.as_raw_fd(), F_GETFD) & FD_CLOEXEC, 0);
  auto c = p.writer.try_clone();
  ASSERT_TRUE(c.is_ok());
  EXPECT_GE(c.value().as_raw_fd(), 3);
  EXPECT_NE(fcntl(c.value().as_raw_fd(), F_GETFD) & FD_CLOEXEC, 0);
  ASSERT_TRUE(io::write::write_all(c.value(), bytes("via copy")).is_ok());
  u8 buf[8];
  ASSERT_TRUE(io::read::read_exact(p.reader, Slice<u8>{buf, 8}).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), 8), "via copy");
}

TEST(FileDesc, TooManyOpenFilesIsReported) {
  // In a child, so the lowered limit touches nothing else.
  pid_t pid = fork();
  if (pid == 0) {
    // dup returns the lowest free number, so every descriptor below it is in use. If it returns 7,
    // the limit becomes 8, which allows 0 to 7, and no slot is left for the clone or the pipe.
    int highest = dup(0);
    struct rlimit rl {};
    getrlimit(RLIMIT_NOFILE, &rl);
    rl.rlim_cur = rlim_t(highest + 1);
    setrlimit(RLIMIT_NOFILE, &rl);
    FileDesc fd = FileDesc::from_raw_fd(highest);
    auto c = fd.try_clone();
    auto p = io::pipe::pipe();
    // The verdict travels as the exit status, and _exit leaves without running the exit handlers
    // inherited from the test process.
    _exit(c.is_err() && *c.err().raw_os_error() == EMFILE && p.is_err() &&
                  *p.err().raw_os_error() == EMFILE
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(FileDesc, PositionalCallsReachOffsetsAbove4GiB) {
  char path[] = "/tmp/quon_fd_sparse_XXXXXX";
  int raw = mkstemp64(path);  // large-file mode: a plain open refuses offsets past 2 GiB
  ASSERT_GE(raw, 0);
  // The open descriptor keeps the file alive without its name, so it disappears on close even if
  // an assertion ends the test early.
  unlink(path);
  FileDesc fd = FileDesc::from_raw_fd(raw);
  // This is 5368709123. Cut to 32 bits it would be 1073741827, so a truncated offset would show in
  // the file size checked below.
  const quon::u64 far = (quon::u64(5) << 30) + 3;
  io::Result<usize> w = fd.write_at(bytes("far away"), far);
  ASSERT_TRUE(w.is_ok());
  EXPECT_EQ(w.value(), 8u);
  struct stat64 st;
  ASSERT_EQ(fstat64(raw, &st), 0);
  EXPECT_EQ(quon::u64(st.st_size), far + 8);

  u8 a[3], b[5];
  // The eight bytes must fill the buffers in order: "far" in the first, " away" in the second.
  IoSliceMut parts[2] = {IoSliceMut::of(Slice<u8>{a, 3}), IoSliceMut::of(Slice<u8>{b, 5})};
  io::Result<usize> r = fd.read_vectored_at(Slice<IoSliceMut>{parts, 2}, far);
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), 8u);
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(a), 3) + ::std::string(reinterpret_cast<char*>(b), 5), "far away");
  u8 c[4];
  io::Result<usize> r2 = fd.read_at(Slice<u8>{c, 4}, far + 4);
  ASSERT_TRUE(r2.is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(c), r2.value()), "away");
  // Below the data the sparse file reads as zeros.
  io::Result<usize> r3 = fd.read_at(Slice<u8>{c, 4}, far - 4);
  ASSERT_TRUE(r3.is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(c), 4), ::std::string(4, '\0'));
}

TEST(FileDesc, SeeksMoveTheOffsetWithAllSixtyFourBits) {
  char path[] = "/tmp/quon_fd_seek_XXXXXX";
  int raw = mkstemp64(path);
  ASSERT_GE(raw, 0);
  unlink(path);
  FileDesc fd = FileDesc::from_raw_fd(raw);
  ASSERT_TRUE(io::write::write_all(fd, bytes("0123456789")).is_ok());
  using io::SeekFrom;
  const quon::u64 far = (quon::u64(5) << 30) + 3;
  // Offsets refer to a ten-byte file: End(-1) gives 9, and End(4) gives 14, since seeking past the
  // end is allowed and does not grow the file. Current(-11) from 10 would land on -1, which is
  // refused.
  struct Case {
    quon::u64 from;
    SeekFrom to;
    quon::u64 at;  // the offset afterwards
    int error;     // or the errno, the offset unchanged
  } cases[] = {
      {0, SeekFrom::Start(3), 3, 0},
      {3, SeekFrom::Current(2), 5, 0},
      {5, SeekFrom::Current(-5), 0, 0},
      {5, SeekFrom::End(-1), 9, 0},
      {5, SeekFrom::End(4), 14, 0},
      {0, SeekFrom::Start(far), far, 0},
      {far, SeekFrom::Current(-quon::i64(far) + 1), 1, 0},
      {10, SeekFrom::Current(-11), 10, EINVAL},
      {10, SeekFrom::End(INT64_MIN), 10, EINVAL},
      {10, SeekFrom::Start(UINT64_MAX), 10, EINVAL},  // -1 to the kernel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::std::to_string(c.from) + " -> " + ::std::to_string(c.at));
    // The start is set with the raw call, so each case stands apart from the one before it and
    // from the seek being tested.
    ASSERT_EQ(lseek64(raw, off64_t(c.from), SEEK_SET), off64_t(c.from));
    io::Result<quon::u64> r = fd.seek(c.to);
    if (c.error == 0) {
      ASSERT_TRUE(r.is_ok());
      EXPECT_EQ(r.value(), c.at);
    } else {
      ASSERT_TRUE(r.is_err());
      EXPECT_EQ(r.err().raw_os_error().unwrap_or(0), c.error);
    }
    // A zero move from the current position only reports the offset, which also shows that a
    // refused seek left it alone.
    EXPECT_EQ(quon::u64(lseek64(raw, 0, SEEK_CUR)), c.at);
  }
  // Reads and writes follow the offset, above 4 GiB too.
  ASSERT_TRUE(fd.seek(SeekFrom::Start(far)).is_ok());
  ASSERT_TRUE(io::write::write_all(fd, bytes("!")).is_ok());
  io::Result<quon::u64> len = io::seek::stream_len(fd);
  ASSERT_TRUE(len.is_ok());
  EXPECT_EQ(len.value(), far + 1);
  // The file is now far + 1 bytes long, so this lands on far - 1: the read gets one zero from the
  // hole and then the '!'.
  ASSERT_TRUE(fd.seek(SeekFrom::End(-2)).is_ok());
  u8 b[2];
  ASSERT_TRUE(io::read::read_exact(fd, Slice<u8>{b, 2}).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(b), 2), ::std::string("\0!", 2));
}

TEST(FileDesc, APipeCannotSeek) {
  io::pipe::Pipe p = make_pipe();
  // Even a seek that would move nothing fails, because a pipe has no offset to report.
  io::Result<quon::u64> r = p.reader.as_inner().seek(io::SeekFrom::Current(0));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.err().raw_os_error().unwrap_or(0), ESPIPE);
  EXPECT_EQ(r.err().kind(), io::ErrorKind::NotSeekable);
}

TEST(FileDesc, Debug) {
  io::pipe::Pipe p = make_pipe();
  quon::i32 raw = p.reader.as_raw_fd();
  using quon::core::fmt::format_args::arg;
  quon::core::fmt::format_args::Args<"{:?}"> m{arg(&p.reader.as_inner(), quon::std::sys::fd::unix::debug_file_desc)};
  quon::String text = quon::alloc::fmt::format::format_inner(m.get());
  EXPECT_EQ(::std::string(text.as_str().ptr, text.as_str().len),
            "FileDesc(OwnedFd { fd: " + ::std::to_string(raw) + " })");
}

TEST(FileDesc, MinusOneIsRefused) {
  quon::test::PanicCapture cap;
  // Calls such as open return -1 on failure, so an unchecked result panics here instead of
  // becoming a descriptor object.
  EXPECT_EQ(cap.caught_text([] { (void)FileDesc::from_raw_fd(-1); }), "assertion failed: fd != -1");
}

}  // namespace
