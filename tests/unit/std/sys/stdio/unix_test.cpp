#include "std/sys/stdio/unix.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>

#include "core/fmt/arguments.h"
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"

using namespace quon;
using quon::std::sys::stdio::unix::Stderr;

namespace {

// Points descriptor 2 at a pipe for the life of the object and collects everything
// written to it; the reader runs on its own thread so large writes cannot block.
class CapturedStderr {
 public:
  CapturedStderr() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    saved_ = dup(2);
    dup2(fds[1], 2);
    close(fds[1]);
    read_end_ = fds[0];
    reader_ = ::std::thread([this] {
      char buf[65536];
      for (ssize_t n; (n = read(read_end_, buf, sizeof buf)) > 0;) text_.append(buf, size_t(n));
    });
  }
  // Restores descriptor 2 and returns what was written.
  ::std::string finish() {
    dup2(saved_, 2);
    close(saved_);
    reader_.join();
    close(read_end_);
    return text_;
  }

 private:
  int saved_ = -1;
  int read_end_ = -1;
  ::std::thread reader_;
  ::std::string text_;
};

}  // namespace

TEST(Stderr, WritesAllBytesEvenBeyondOnePipeBuffer) {
  ::std::string big(1 << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 4093) big[i] = char('a' + i % 26);
  CapturedStderr cap;
  Stderr err;
  EXPECT_EQ(err.write_all(big.data(), big.size()), 0);
  EXPECT_EQ(err.write_all("", 0), 0);
  EXPECT_EQ(cap.finish(), big);
}

TEST(Stderr, FormatsThroughTheEngineAsASink) {
  u32 code = 42;
  Str where = "caf\u00e9"_s;
  core::fmt::format_args::Args<"error {} at \u00e9t\u00e9 {}\n"> a{
      core::fmt::format_args::arg(&code, &core::fmt::num::display_u32),
      core::fmt::format_args::arg(&where, &core::fmt::display_str)};
  CapturedStderr cap;
  Stderr err;
  EXPECT_TRUE(err.write_fmt(a.get()));
  core::fmt::WriteRef sink = err.as_write();
  EXPECT_EQ(sink.vtable->write_char(sink.data, 0x1F600), core::fmt::Result::Ok);
  EXPECT_EQ(sink.vtable->write_str(sink.data, "!", 1), core::fmt::Result::Ok);
  EXPECT_EQ(cap.finish(), "error 42 at \u00e9t\u00e9 caf\u00e9\n\U0001F600!");
}

TEST(Stderr, ReportsTheErrorOfAClosedDescriptor) {
  int saved = dup(2);
  close(2);
  Stderr err;
  i32 e = err.write_all("lost", 4);
  core::fmt::format_args::Args<"lost"> a;
  bool ok = err.write_fmt(a.get());
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(e, EBADF);
  EXPECT_FALSE(ok);
}

// ---- scripted results of write(2) -----------------------------------------------------

// The unit-test executable defines `write`, which interposes the library's calls too. With
// no script active it is the plain system call; with one, calls on descriptor 2 get the
// scripted results in turn (nothing is written) and are recorded.
namespace {

constexpr long ACCEPT_ALL = -2;  // the call takes every byte offered

struct Step {
  long result;  // bytes taken, -1 for failure, or ACCEPT_ALL
  int error;    // errno when result is -1
};
struct Call {
  const void* data;
  size_t len;
};

const Step* g_script = nullptr;
size_t g_script_len = 0;
size_t g_calls = 0;
Call g_seen[8];

// Runs `f` with descriptor 2's writes scripted by `steps`; returns the number of calls.
template <class F>
size_t scripted(::std::initializer_list<Step> steps, F f) {
  g_calls = 0;
  g_script = steps.begin();
  g_script_len = steps.size();
  f();
  g_script = nullptr;
  return g_calls;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t len) {
  if (g_script == nullptr || fd != 2) return ssize_t(syscall(SYS_write, fd, data, len));
  size_t i = g_calls++;
  if (i < sizeof g_seen / sizeof g_seen[0]) g_seen[i] = {data, len};
  if (i >= g_script_len) {
    errno = EIO;  // ran past the script: the writer did not stop when it should have
    return -1;
  }
  Step s = g_script[i];
  if (s.result == -1) errno = s.error;
  return s.result == ACCEPT_ALL ? ssize_t(len) : ssize_t(s.result);
}

TEST(Stderr, RetriesInterruptedWritesAndContinuesShortOnes) {
  const char text[] = "abcdefgh";
  i32 r = 1;
  size_t calls = scripted({{-1, EINTR}, {3, 0}, {-1, EINTR}, {ACCEPT_ALL, 0}},
                          [&] { r = Stderr().write_all(text, 8); });
  EXPECT_EQ(r, 0);
  ASSERT_EQ(calls, 4u);
  EXPECT_EQ(g_seen[0].data, text);
  EXPECT_EQ(g_seen[0].len, 8u);
  EXPECT_EQ(g_seen[1].data, text);  // the interrupted call is repeated unchanged
  EXPECT_EQ(g_seen[1].len, 8u);
  EXPECT_EQ(g_seen[2].data, text + 3);  // the rest after a short write
  EXPECT_EQ(g_seen[2].len, 5u);
  EXPECT_EQ(g_seen[3].data, text + 3);
  EXPECT_EQ(g_seen[3].len, 5u);
}

TEST(Stderr, StopsAtWriteZeroAndAtAnyOtherError) {
  struct Case {
    ::std::initializer_list<Step> steps;
    i32 result;
    size_t calls;
  } cases[] = {
      {{{2, 0}, {0, 0}}, -1, 2},           // the kernel took nothing: write-zero
      {{{-1, EAGAIN}}, EAGAIN, 1},         // not retried
      {{{5, 0}, {-1, EPIPE}}, EPIPE, 2},
  };
  for (const Case& c : cases) {
    i32 r = 0;
    EXPECT_EQ(scripted(c.steps, [&] { r = Stderr().write_all("abcdefgh", 8); }), c.calls);
    EXPECT_EQ(r, c.result);
  }
  // Through the formatting engine the first failure ends the whole text.
  u32 n = 7;
  core::fmt::format_args::Args<"first{}second"> a{
      core::fmt::format_args::arg(&n, &core::fmt::num::display_u32)};
  bool ok = true;
  EXPECT_EQ(scripted({{-1, EBADF}}, [&] { ok = Stderr().write_fmt(a.get()); }), 1u);
  EXPECT_FALSE(ok);
  EXPECT_EQ(scripted({{-1, EINTR}, {ACCEPT_ALL, 0}, {ACCEPT_ALL, 0}, {ACCEPT_ALL, 0}},
                     [&] { ok = Stderr().write_fmt(a.get()); }),
            4u);
  EXPECT_TRUE(ok);
}

TEST(Stderr, OneCallTakesAtMost0x7fffffffBytes) {
  // The scripted write never reads the bytes, so a huge length needs no buffer at all.
  const uintptr_t start = 0x1000;
  const char* base = reinterpret_cast<const char*>(start);
  const usize len = 0x80000005u;
  i32 r = 1;
  EXPECT_EQ(scripted({{ACCEPT_ALL, 0}, {ACCEPT_ALL, 0}}, [&] { r = Stderr().write_all(base, len); }),
            2u);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g_seen[0].len, 0x7fffffffu);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g_seen[1].data), start + 0x7fffffffu);
  EXPECT_EQ(g_seen[1].len, 6u);
}
