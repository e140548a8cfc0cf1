// Stack overflows and other faults, each in a child with a finite stack limit: what the
// process prints and how it dies.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <string>

#include "support/harness.h"

using quon_test::ChildResult;
using quon_test::ChildSpec;

namespace {

constexpr long STACK_LIMIT = 1 << 20;

ChildResult run_case(std::vector<std::string> args) {
  ChildSpec spec{.program = "stack_overflow", .args = std::move(args)};
  spec.stack_limit = STACK_LIMIT;
  spec.no_core_dump = true;
  return quon_test::run(spec);
}

}  // namespace

TEST(StackOverflow, DeathTable) {
  struct Case {
    std::vector<std::string> args;
    int signal;
    // The name in the overflow line, or null when nothing may be printed at all.
    const char* overflow_name;
    const char* out;  // standard output, when it is not the tid report
  } cases[] = {
      {{"main"}, SIGABRT, "main", nullptr},
      {{"thread", "worker"}, SIGABRT, "worker", nullptr},
      {{"thread", "-"}, SIGABRT, "<unknown>", nullptr},
      {{"null"}, SIGSEGV, nullptr, ""},
      // A SIGSEGV sent with kill is no fault: the handler hands it back to the default
      // action, and the first one ends the process.
      {{"kill"}, SIGSEGV, nullptr, ""},
      // The program's own handlers stay; with no alternate stack, the overflow cannot even
      // be delivered to them.
      {{"preinstalled"}, SIGSEGV, nullptr, "altstack:0 bus:0\n"},
      // SIGBUS, still at its default, gets the library's handler and the alternate stack;
      // the program's SIGSEGV handler stays in place.
      {{"preinstalled-segv"}, SIGSEGV, nullptr, "altstack:1 bus:1\n"},
  };
  for (const Case& c : cases) {
    std::string label = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    ChildResult r = run_case(c.args);
    EXPECT_TRUE(r.killed_by(c.signal)) << label << ": " << r.describe() << r.err;
    if (c.overflow_name == nullptr) {
      EXPECT_EQ(r.err, "") << label;
      EXPECT_EQ(r.out, c.out) << label;
      continue;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.out, m, std::regex("tid:([0-9]+)\n"))) << label << ": " << r.out;
    EXPECT_EQ(r.err, "\nthread '" + std::string(c.overflow_name) + "' (" + m[1].str() +
                         ") has overflowed its stack\n"
                         "fatal runtime error: stack overflow, aborting\n")
        << label;
  }
}

TEST(StackOverflow, ThreadSetUpAndReleaseLeaveNothingBehind) {
  if (std::string why = quon_test::proc_self_missing(); !why.empty()) GTEST_SKIP() << why;
  // Each thread's alternate stack (two mappings) and record are released when its handler
  // drops; the main thread's record stays.
  ChildResult r = run_case({"churn", "1000"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, std::regex("maps:([0-9]+) ([0-9]+) records:1 1\n")))
      << r.out;
  EXPECT_EQ(m[1].str(), m[2].str()) << r.out;
}

TEST(StackOverflow, ThreadRecordCoversItsStackBase) {
  ChildResult r = run_case({"thread-record"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "contains:1 name:rec after:1\n");
}

TEST(StackOverflow, CleanupReleasesTheMainAlternateStack) {
  ChildResult r = run_case({"cleanup"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "altstack:1 0\n");
}

TEST(StackOverflow, ExitOnAnotherThreadLeavesMainItsAlternateStack) {
  // The exiting thread ran the cleanup: its own alternate stack is still installed, and the
  // main thread's overflow afterwards is still reported, from main's alternate stack.
  ChildResult r = run_case({"exit-elsewhere"});
  EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe() << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, std::regex("tid:([0-9]+)\nexiter altstack:1\n"))) << r.out;
  EXPECT_EQ(r.err, "\nthread 'main' (" + m[1].str() +
                       ") has overflowed its stack\n"
                       "fatal runtime error: stack overflow, aborting\n");
}
