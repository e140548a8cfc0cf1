#include "std/sys/stdio/unix.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "core/fmt/arguments.h"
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
  static const Str pieces[] = {"error "_s, " at \u00e9t\u00e9 "_s, "\n"_s};
  u32 code = 42;
  Str where = "caf\u00e9"_s;
  core::fmt::FormatArgument args[] = {
      core::fmt::FormatArgument::from_value(&code, &core::fmt::num::display_u32),
      core::fmt::FormatArgument::from_value(&where, &core::fmt::display_str)};
  core::fmt::Arguments a = core::fmt::Arguments::new_v1(pieces, args);
  CapturedStderr cap;
  Stderr err;
  EXPECT_TRUE(err.write_fmt(&a));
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
  static const Str piece[] = {"lost"_s};
  core::fmt::Arguments a = core::fmt::Arguments::new_const(piece);
  bool ok = err.write_fmt(&a);
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(e, EBADF);
  EXPECT_FALSE(ok);
}
