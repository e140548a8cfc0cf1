// The exit cleanup of standard output, on an object of its own (the process's stays alone).
#include <gtest/gtest.h>

#include "std/io/stdio.h"
#include "std/panic.h"

namespace stdio = quon::std::io::stdio;

TEST(StdoutCleanup, GivesUpWithoutPanicOnALockHeldAtTheLargestCount) {
  stdio::StdoutInner out{quon::std::io::buffered::linewriter::LineWriter<stdio::StdoutRaw>(
      1024, stdio::StdoutRaw())};
  out.raw.lock();
  out.raw.lock_count = ~quon::u32(0);  // as after that many nested locks on this thread
  auto r = quon::std::panic::catch_unwind([&] { stdio::cleanup_stream(out); });
  EXPECT_TRUE(r.is_ok()) << "the cleanup panicked";
  EXPECT_EQ(out.raw.lock_count, ~quon::u32(0));
  out.raw.lock_count = 1;
  out.raw.unlock();
  // Free again: the cleanup takes it, and gives it back.
  stdio::cleanup_stream(out);
  EXPECT_EQ(out.raw.lock_count, 0u);
  EXPECT_EQ(out.raw.owner.load(), 0u);
}
