// io::copy: the generic loop over scripted objects, and the kernel paths on real
// descriptors (files, pipes, an append-only target, a /proc source, and a child whose
// sandbox refuses the kernel copy calls). Every case compares the bytes that arrive.
#include "std/io/copy.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "std/io/buffered/bufreader.h"
#include "std/io/buffered/bufwriter.h"
#include "std/io/cursor.h"
#include "std/io/pipe.h"
#include "std/io/util.h"
#include "support/scripted_io.h"

namespace {

using namespace quon_test;
using quon::Slice;
using quon::u8;
using quon::u64;
using quon::usize;
using quon::Vec;
namespace io = quon::std::io;
namespace kc = quon::std::sys::kernel_copy::linux;
using quon::std::sys::fd::unix::FileDesc;

::std::string pattern(usize n) {
  ::std::string s(n, '\0');
  // Neighbours differ by 13 letters, and every 509 bytes the letters move on by one: index 0 is A,
  // 1 is N, 2 is A again, 509 is O. The pattern does not repeat at power-of-two distances, so a
  // block dropped, doubled or misplaced by a copy shows up.
  for (usize i = 0; i < n; ++i) s[i] = char('A' + (i * 13 + i / 509) % 26);
  return s;
}
Slice<const u8> bytes(const ::std::string& s) { return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}; }

// A descriptor-backed reader and writer, as a file is.
struct TestFile {
  // Owns the descriptor, so moving a TestFile moves the ownership and destroying it closes the
  // file.
  FileDesc fd;
  io::Result<usize> read(Slice<u8> b) { return fd.read(b); }
  io::Result<usize> write(Slice<const u8> b) { return fd.write(b); }
  // Writes go straight to the descriptor, so there is nothing held back to push out.
  io::Result<quon::Unit> flush() { return quon::Ok(); }
  quon::i32 as_raw_fd() const { return fd.as_raw_fd(); }
};

TestFile temp_file(const ::std::string& contents, int extra_flags = 0) {
  char path[] = "/tmp/quon_copy_XXXXXX";
  // mkstemp64 replaces the X's in place, so the path has to be a writable array and not a literal.
  int raw = mkstemp64(path);
  EXPECT_GE(raw, 0);
  EXPECT_EQ(write(raw, contents.data(), contents.size()), ssize_t(contents.size()));
  // A second open gives a descriptor with its own offset at 0, while the offset of `raw` stands
  // behind the contents just written. It is also where extra flags such as O_APPEND come in.
  int fd = open(path, O_RDWR | O_CLOEXEC | O_LARGEFILE | extra_flags);
  close(raw);
  // The name goes only after the second open, which needs it. From then on the open descriptor
  // alone keeps the file alive, so no test has to clean up.
  unlink(path);
  return TestFile{FileDesc::from_raw_fd(fd)};
}
::std::string contents(const TestFile& f) {
  ::std::string out;
  char buf[65536];
  off64_t at = 0;
  for (;;) {
    // A positioned read starts at 0 wherever the copy left the file's offset, and does not move
    // that offset.
    ssize_t n = pread64(f.fd.as_raw_fd(), buf, sizeof buf, at);
    if (n <= 0) return out;
    out.append(buf, usize(n));
    at += n;
  }
}

TEST(Copy, GenericLoopRetriesAndCountsEveryByte) {
  ScriptedReader r{{data("abc"), interrupted(), data("defg")}};
  // The writer takes "a", is interrupted, and then accepts the rest, so the loop has to carry "bc"
  // over both events. The count is of bytes, 3 + 4 = 7, not of calls.
  ScriptedWriter w{{accept(1), interrupted()}};
  io::Result<u64> n = io::copy::copy(r, w);
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 7u);
  EXPECT_EQ(w.received, "abcdefg");
}

TEST(Copy, ErrorsEndTheCopy) {
  // Three bytes are copied before the reader fails. The result is then the error itself, without a
  // count of what went through.
  ScriptedReader r{{data("abc"), os_error(EIO)}};
  io::util::Sink s;
  io::Result<u64> n = io::copy::copy(r, s);
  ASSERT_TRUE(n.is_err());
  EXPECT_EQ(*n.err().raw_os_error(), EIO);
}

TEST(Copy, IntoAVectorAndFromACursor) {
  const ::std::string src = pattern(20000);
  io::cursor::Cursor<Slice<const u8>> c{bytes(src)};
  Vec<u8> v;
  io::Result<u64> n = io::copy::copy(c, v);
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 20000u);
  // Comparing inside EXPECT_TRUE keeps a failure from printing 20000 bytes twice.
  EXPECT_TRUE(::std::string(reinterpret_cast<const char*>(v.as_ptr()), v.len()) == src);
}

TEST(Copy, FileToFileFileToPipeAndPipeToFile) {
  // 3 MiB is far more than a pipe normally holds, so the pipe cases need a second thread at the
  // other end or the writing side would block for good.
  const ::std::string src = pattern(3 << 20);
  {
    TestFile in = temp_file(src), out = temp_file("");
    io::Result<u64> n = io::copy::copy(in, out);
    ASSERT_TRUE(n.is_ok());
    EXPECT_EQ(n.value(), src.size());
    EXPECT_TRUE(contents(out) == src);
  }
  {
    TestFile in = temp_file(src);
    auto p = io::pipe::pipe();
    ASSERT_TRUE(p.is_ok());
    ::std::string got;
    ::std::thread t([&] {
      char buf[65536];
      ssize_t k;
      while ((k = read(p.value().reader.as_raw_fd(), buf, sizeof buf)) > 0) got.append(buf, usize(k));
    });
    io::Result<u64> n = io::copy::copy(in, p.value().writer);
    { io::pipe::PipeWriter closing = static_cast<io::pipe::PipeWriter&&>(p.value().writer); }
    // The reading thread stops only when the last write end is closed, so the writer is moved into
    // a short-lived object before this join. The assertions wait until after it, because returning
    // with an unjoined thread would terminate the process.
    t.join();
    ASSERT_TRUE(n.is_ok());
    EXPECT_EQ(n.value(), src.size());
    EXPECT_TRUE(got == src);
  }
  {
    auto p = io::pipe::pipe();
    ASSERT_TRUE(p.is_ok());
    TestFile out = temp_file("");
    ::std::thread t([&] {
      (void)write(p.value().writer.as_raw_fd(), src.data(), src.size());
      // Closing the write end is what gives the copy its end of file; without it the copy would
      // wait for more input.
      io::pipe::PipeWriter closing = static_cast<io::pipe::PipeWriter&&>(p.value().writer);
    });
    io::Result<u64> n = io::copy::copy(p.value().reader, out);
    t.join();
    ASSERT_TRUE(n.is_ok());
    EXPECT_EQ(n.value(), src.size());
    EXPECT_TRUE(contents(out) == src);
  }
}

TEST(Copy, BufferedEndsHandOverTheirBytesFirst) {
  const ::std::string src = pattern(200000);
  io::buffered::bufreader::BufReader<TestFile> in(temp_file(src));
  u8 head[10];
  ASSERT_TRUE(io::read::read_exact(in, Slice<u8>{head, 10}).is_ok());  // 8182 more stay buffered
  io::buffered::bufwriter::BufWriter<TestFile> out(temp_file(""));
  // Four bytes stay in the buffer of `out`. They have to reach the file before anything copied
  // directly between the descriptors.
  ASSERT_TRUE(io::write::write_all(out, bytes("pre:")).is_ok());
  io::Result<u64> n = io::copy::copy(in, out);
  ASSERT_TRUE(n.is_ok());
  // The count leaves out the 10 bytes read earlier and the 4 of "pre:", so it is 199990.
  EXPECT_EQ(n.value(), src.size() - 10);
  // This reads the file itself and `out` was not flushed by the test, so the copy must have left
  // nothing in either buffer.
  EXPECT_TRUE(contents(out.get_ref()) == "pre:" + src.substr(10));
}

TEST(Copy, AppendOnlyTargetsAndProcSourcesFallBack) {
  const ::std::string src = pattern(100000);
  // Linux refuses copy_file_range into a descriptor opened with O_APPEND, so the copy needs
  // another way. The appended bytes must land behind "head:".
  TestFile in = temp_file(src), out = temp_file("head:", O_APPEND);
  io::Result<u64> n = io::copy::copy(in, out);
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), src.size());
  EXPECT_TRUE(contents(out) == "head:" + src);

  // A /proc file reports size 0 and may give nothing to copy_file_range; it has data.
  int raw = open("/proc/version", O_RDONLY | O_CLOEXEC);
  if (raw < 0) GTEST_SKIP() << "the /proc source case needs /proc/version, absent here";
  TestFile proc{FileDesc::from_raw_fd(raw)};
  ::std::string expected;
  {
    char buf[4096];
    // A separate descriptor, so that collecting the expected text does not move the offset the
    // copy starts from.
    int fd = open("/proc/version", O_RDONLY);
    ssize_t k;
    while ((k = read(fd, buf, sizeof buf)) > 0) expected.append(buf, usize(k));
    close(fd);
  }
  ASSERT_FALSE(expected.empty());
  TestFile dst = temp_file("");
  io::Result<u64> m = io::copy::copy(proc, dst);
  ASSERT_TRUE(m.is_ok());
  EXPECT_EQ(m.value(), expected.size());
  EXPECT_EQ(contents(dst), expected);
}

// In a child: refuse copy_file_range, sendfile and splice with `err`, then copy a file to a
// file and to a pipe. Exit 0 when the bytes arrived and the refusals were remembered.
int copy_under_sandbox(int err) {
  // These are the i386 call numbers. The filter compares them only after it has checked the
  // architecture, since another one numbers its calls differently.
  constexpr unsigned NR_SENDFILE = 187, NR_SENDFILE64 = 239, NR_SPLICE = 313, NR_COPY_FILE_RANGE = 377;
  // Jump distances count the instructions skipped. A match on copy_file_range skips 4 and lands on
  // the last line, which returns `err`; each later comparison is one step nearer and skips one
  // less. A call from another architecture is let through unexamined.
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NR_COPY_FILE_RANGE, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NR_SENDFILE, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NR_SENDFILE64, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NR_SPLICE, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | unsigned(err)),
  };
  sock_fprog prog{sizeof code / sizeof code[0], code};
  // Without this flag an unprivileged process may not install a filter.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return 10;
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0) return 11;
  // The forked child inherits whatever earlier copies in the parent recorded, so the three flags
  // are reset to make it discover the refusals itself.
  kc::HAS_COPY_FILE_RANGE.store(kc::NOT_PROBED);
  kc::HAS_SENDFILE.store(true);
  kc::HAS_SPLICE.store(true);

  const ::std::string src = pattern(1 << 20);
  // The first round meets the refusals, the second starts with them already recorded. Both must
  // deliver the bytes, and the exit code, 20 or 21, tells which one failed.
  for (int round = 0; round < 2; ++round) {
    TestFile in = temp_file(src), out = temp_file("");
    io::Result<u64> n = io::copy::copy(in, out);
    if (n.is_err() || n.value() != src.size() || contents(out) != src) return 20 + round;
  }
  if (kc::HAS_COPY_FILE_RANGE.load() != kc::UNAVAILABLE) return 30;
  if (kc::HAS_SENDFILE.load()) return 31;
  // A pipe target: splice is refused too, and remembered.
  TestFile in = temp_file(src);
  int fds[2];
  if (pipe(fds) != 0) return 40;
  pid_t reader = fork();
  if (reader == 0) {
    ::std::string got;
    char buf[65536];
    // The reader must drop its own copy of the write end, or its read would never report the end
    // of the data.
    close(fds[1]);
    ssize_t k;
    while ((k = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, usize(k));
    // _exit leaves at once, without running the test program's exit handlers in the forked copy.
    _exit(got == src ? 0 : 1);
  }
  close(fds[0]);
  TestFile out{FileDesc::from_raw_fd(fds[1])};
  io::Result<u64> n = io::copy::copy(in, out);
  { FileDesc closing = static_cast<FileDesc&&>(out.fd); }
  int status = 0;
  // The write end was closed just above. Waiting with it open would hang, because the reader ends
  // only at end of file.
  waitpid(reader, &status, 0);
  if (n.is_err() || n.value() != src.size()) return 41;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 42;
  if (kc::HAS_SPLICE.load()) return 43;
  return 0;
}

TEST(Copy, KernelFacilitiesRefusedBySandboxAreProbedOnceAndFallenBackFrom) {
  // ENOSYS is the answer for a call that does not exist, EPERM that of a filter forbidding it.
  // Both must lead to the fallback.
  for (int err : {ENOSYS, EPERM}) {
    SCOPED_TRACE(err);
    pid_t pid = fork();
    // A filter cannot be removed once installed, so each run gets its own child and the test
    // process stays unfiltered.
    if (pid == 0) _exit(copy_under_sandbox(err));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // 10 and 11 mean that the filter could not be set up. The other nonzero codes name the step
    // that failed and are reported as failures.
    if (WEXITSTATUS(status) == 10 || WEXITSTATUS(status) == 11)
      GTEST_SKIP() << "this kernel or container does not let a process install a system-call "
                      "filter, which the case needs";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST(Copy, ProbeTellsAMissingCallFromBadDescriptors) {
  // Whether the call exists here is the kernel's (and a container's filter's) to say: asked
  // directly, bad descriptors give EBADF only where it does.
  errno = 0;
  long r = syscall(SYS_copy_file_range, -1, nullptr, -1, nullptr, 1, 0u);
  int kernel = errno;
  ASSERT_EQ(r, -1);
  EXPECT_EQ(kc::probe_copy_file_range_support(), kernel == EBADF ? kc::AVAILABLE : kc::UNAVAILABLE)
      << "the kernel answered errno " << kernel;
}

TEST(CursorAndUtil, InMemoryReadersAndWriters) {
  u8 store[4] = {};
  io::cursor::Cursor<Slice<u8>> c{Slice<u8>{store, 4}};
  // Four of the six bytes fit the fixed store, and the short count is a success. The cursor then
  // stands at the end, so the next write_all can place nothing and reports WriteZero.
  io::Result<usize> n = c.write(bytes("abcdef"));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 4u);
  io::Result<quon::Unit> all = c.write_all(bytes("x"));
  ASSERT_TRUE(all.is_err());
  EXPECT_EQ(all.err().kind(), io::ErrorKind::WriteZero);

  io::cursor::Cursor<Vec<u8>> grow{Vec<u8>()};
  // The position may lie beyond the end of the vector. The write fills the gap with zeros, so 3 +
  // 2 gives 5 bytes.
  grow.set_position(3);
  ASSERT_TRUE(grow.write_all(bytes("hi")).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(grow.get_ref().as_ptr()), grow.get_ref().len()),
            ::std::string("\0\0\0hi", 5));

  io::util::Repeat r = io::util::repeat('z');
  u8 buf[5];
  ASSERT_TRUE(io::read::read_exact(r, Slice<u8>{buf, 5}).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), 5), "zzzzz");
  io::util::Empty e;
  Vec<u8> v;
  io::Result<usize> none = io::read::read_to_end(e, v);
  ASSERT_TRUE(none.is_ok());
  EXPECT_EQ(none.value(), 0u);
  // Reading nothing must not allocate either, so the capacity is checked along with the count.
  EXPECT_EQ(v.capacity(), 0u);
}

}  // namespace
