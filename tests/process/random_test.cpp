// Random bytes under a kernel that refuses parts of `getrandom`, each refusal injected by a
// seccomp filter in the child (random_source.cpp): the fallbacks to the device files, the
// one wait for the entropy pool, the retry without GRND_INSECURE, and the failures that
// panic. A kernel that refuses the filter itself skips the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

using quon_test::ChildResult;

namespace {

ChildResult draw(const char* filter, std::vector<std::string> ops) {
  std::vector<std::string> args{filter};
  args.insert(args.end(), ops.begin(), ops.end());
  return quon_test::run({.program = "random_source", .args = args,
                         .env = {{"QUON_BACKTRACE", "0"}},
                         .no_core_dump = true});
}

}  // namespace

TEST(RandomSource, FallbacksWhenTheSystemCallIsRefused) {
  struct Case {
    const char* filter;
    std::vector<std::string> ops;
    const char* out;
  } cases[] = {
      // Missing or forbidden: one wait for the pool, then every request from the device,
      // a hash seed included (it never waits).
      {"missing", {"s32", "s32", "i"}, "ok\nok\nok\npolls=1 random_opens=1\n"},
      {"eperm", {"s32", "s4000", "i"}, "ok\nok\nok\npolls=1 random_opens=1\n"},
      // A hash seed first takes the device path without waiting; the secure request after
      // it still waits once.
      {"missing", {"i", "s16"}, "ok\nok\npolls=1 random_opens=1\n"},
      // No GRND_INSECURE: the first seed retries without it; later seeds never ask again,
      // or the added filter would kill the process.
      {"no-insecure", {"i", "k", "i", "i"}, "ok\nok\nok\npolls=0 random_opens=0\n"},
      // Pool not ready: the seed comes from the device without waiting; secure requests
      // block in the system call, which is allowed.
      {"not-ready", {"i", "s64", "i"}, "ok\nok\nok\npolls=0 random_opens=0\n"},
      // A zero-byte request makes no system call (the filter would make one panic).
      {"efault", {"s0", "s0"}, "ok\nok\npolls=0 random_opens=0\n"},
  };
  for (const Case& c : cases) {
    ChildResult r = draw(c.filter, c.ops);
    if (r.exited_with(77)) GTEST_SKIP() << "the kernel refuses seccomp filters here";
    EXPECT_TRUE(r.exited_with(0)) << c.filter << ": " << r.describe() << r.err;
    EXPECT_EQ(r.out, c.out) << c.filter;
  }
}

TEST(RandomSource, UnexpectedErrorsPanic) {
  for (const char* op : {"s1", "i"}) {
    ChildResult r = draw("efault", {op});
    if (r.exited_with(77)) GTEST_SKIP() << "the kernel refuses seccomp filters here";
    EXPECT_TRUE(r.exited_with(101)) << op << ": " << r.describe();
    EXPECT_NE(r.err.find("panicked at library/std/sys/random/linux.cpp:"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(":\nfailed to generate random data\n"), std::string::npos) << r.err;
  }
}
