// Start-up and the ways out of a process, observed from outside: exit statuses, signals,
// descriptors and the exact bytes on standard output and error.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/harness.h"

using quon_test::ChildResult;
using quon_test::ChildSpec;
using quon_test::Stream;

namespace {

constexpr char INIT_BUG[] = "fatal runtime error: initialization or cleanup bug, aborting\n";

bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string temp_path(const char* tag) {
  return ::testing::TempDir() + "rt_" + tag + "_" + std::to_string(getpid());
}

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

TEST(RtExit, MainResultIsTheExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* given;  // what glibc exit received, wider than the wait status
  } cases[] = {
      {{"3"}, 3, "exit:3\n"},
      {{"0"}, 0, "exit:0\n"},
      {{"-2"}, 254, "exit:-2\n"},                  // main's i32 result passes through whole
      {{"42", "exit"}, 42, "exit:42\n"},           // std::process::exit
      {{"-7", "exit"}, 249, "exit:-7\n"},
      {{"200", "exit_process"}, 200, "exit:200\n"},  // ExitCode: the 8-bit code is zero-extended
      {{"255", "exit_process"}, 255, "exit:255\n"},
  };
  for (const Case& c : cases) {
    ChildResult r = quon_test::run({.program = "exit_code", .args = c.args});
    EXPECT_TRUE(r.exited_with(c.status)) << c.args[0] << ": " << r.describe() << r.err;
    EXPECT_EQ(r.out, c.given) << c.args[0];
    EXPECT_EQ(r.err, "");
  }
}

TEST(RtStartup, RecordsArgumentsAndMainThreadIdentity) {
  ChildResult r = quon_test::run({.program = "identity", .args = {"first", "second"}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  // The loader's entry saw the real arguments; start-up stored the vector it was given. The
  // main thread keeps the identifier it already had (the first of the process) as the
  // main-thread id; a later thread gets a new one.
  EXPECT_EQ(r.out, "loader:3 pre:1 main:1 current:1 other:2 argc:4 argv1:given\n");
}

// The entry macro hands the program function the recorded arguments, bytes as given.
TEST(RtStartup, MainFunctionReceivesTheArguments) {
  ChildResult r = quon_test::run({.program = "main_args", .args = {"one", "two words", "\xff"}});
  ASSERT_TRUE(r.exited_with(3)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "4\n\"one\"\n\"two words\"\n\"\\xFF\"\n");
}

TEST(RtStartup, ClosedStandardDescriptorsAreReopenedOnDevNull) {
  if (std::string why = quon_test::proc_self_missing(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    std::vector<int> closed;
    std::string expected;  // report lines of fd_report
  } cases[] = {
      // All three closed: one open of /dev/null, then two duplicates of it (O_NONBLOCK set
      // through fd 0 shows on 1 and 2 only because they share one open file description).
      {{0, 1, 2}, "0:/dev/null\n1:/dev/null\n2:/dev/null\nshared:11\nprint:6\n"},
      // Only fd 1: printing succeeds silently.
      {{1}, "0:pipe:\n1:/dev/null\n2:pipe:\nshared:00\nprint:6\n"},
      // 0 and 2 closed around an open 1: each repaired descriptor is the lowest free one.
      {{0, 2}, "0:/dev/null\n1:pipe:\n2:/dev/null\nshared:01\nprint:6\n"},
  };
  for (const Case& c : cases) {
    std::string report = temp_path("fds");
    unlink(report.c_str());
    ChildSpec spec{.program = "fd_report", .env = {{"QUON_REPORT", report}}};
    spec.stdin_mode = Stream::Pipe;
    spec.close_fds = c.closed;
    ChildResult r = quon_test::run(spec);
    EXPECT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    std::string got = read_file(report);
    // Pipe link targets carry an inode number: keep only "pipe:".
    std::string normalised;
    std::istringstream lines(got);
    for (std::string line; std::getline(lines, line);) {
      auto p = line.find("pipe:[");
      if (p != std::string::npos) line = line.substr(0, p + 5);
      normalised += line + "\n";
    }
    EXPECT_EQ(normalised, c.expected) << "closed count " << c.closed.size();
    unlink(report.c_str());
  }
}

TEST(RtStartup, DescriptorLimitBelowThreeFallsBackToProbing) {
  if (std::string why = quon_test::proc_self_missing(); !why.empty()) GTEST_SKIP() << why;
  // With an open-file limit of 2, poll on three records fails with EINVAL; start-up must
  // probe each descriptor instead of giving up.
  ChildSpec spec{.program = "fd_report", .env = {{"QUON_REPORT", "fd2"}}};
  spec.close_fds = {0};
  spec.max_open_files = 2;
  ChildResult r = quon_test::run(spec);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.err.substr(0, 12), "0:/dev/null\n") << r.err;
  EXPECT_EQ(r.out, "hello\n");
}

TEST(RtStartup, SigpipePolicies) {
  struct Case {
    const char* policy;
    void (*inherited)(int);
    bool dies_of_sigpipe;
    const char* report;  // stderr when the process survives
  } cases[] = {
      // 0: default — ignore, whatever was inherited; the flag stays false.
      {"0", SIG_DFL, false, "flag:0 disposition:ign\nwrite:EPIPE\n"},
      // 1: inherit — the parent's disposition stays.
      {"1", SIG_DFL, true, "flag:1 disposition:dfl\n"},
      {"1", SIG_IGN, false, "flag:1 disposition:ign\nwrite:EPIPE\n"},
      // 2: ignore.
      {"2", SIG_DFL, false, "flag:1 disposition:ign\nwrite:EPIPE\n"},
      // 3: default action, even over an inherited ignore.
      {"3", SIG_IGN, true, "flag:1 disposition:dfl\n"},
  };
  for (const Case& c : cases) {
    ChildSpec spec{.program = "sigpipe", .args = {c.policy}};
    spec.stdout_mode = Stream::BrokenPipe;
    spec.signals = {{SIGPIPE, c.inherited}};
    ChildResult r = quon_test::run(spec);
    std::string what = std::string("policy ") + c.policy;
    if (c.dies_of_sigpipe)
      EXPECT_TRUE(r.killed_by(SIGPIPE)) << what << ": " << r.describe();
    else
      EXPECT_TRUE(r.exited_with(0)) << what << ": " << r.describe();
    EXPECT_EQ(r.err, c.report) << what;
  }
}

TEST(RtStartup, InvalidSigpipePolicyIsAnInitializationBug) {
  ChildSpec spec{.program = "sigpipe", .args = {"4"}};
  ChildResult r = quon_test::run(spec);
  EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe();
  EXPECT_NE(r.err.find("internal error: entered unreachable code"), std::string::npos) << r.err;
  EXPECT_TRUE(ends_with(r.err, INIT_BUG)) << r.err;
}

TEST(RtExit, PanickingMainExitsWith101AfterDroppingThePayload) {
  ChildResult r = quon_test::run({.program = "main_panic", .args = {"message"}});
  EXPECT_TRUE(r.exited_with(101)) << r.describe();
  EXPECT_NE(r.err.find("thread 'main' ("), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(":\nmain failed\n"), std::string::npos) << r.err;

  r = quon_test::run({.program = "main_panic", .args = {"payload"}});
  EXPECT_TRUE(r.exited_with(101)) << r.describe();
  EXPECT_EQ(r.out, "payload dropped\n");
  EXPECT_EQ(r.err, "");  // resumed unwinding runs no hook
}

TEST(RtExit, PanicWhileDroppingMainsPayloadIsFatal) {
  ChildResult r = quon_test::run({.program = "main_panic", .args = {"bomb"}});
  EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe();
  EXPECT_NE(r.err.find("payload destructor panicked"), std::string::npos) << r.err;
  EXPECT_TRUE(ends_with(r.err, "fatal runtime error: drop of the panic payload panicked, aborting\n"))
      << r.err;
}

TEST(RtExit, ExitFromAnotherThreadWinsOverMainReturning) {
  ChildResult r = quon_test::run({.program = "exit_thread"});
  EXPECT_TRUE(r.exited_with(7)) << r.describe() << r.err;
  if (r.out.find("main:unknown\n") != std::string::npos)
    GTEST_SKIP() << "this kernel does not show a thread's current system call "
                    "(/proc/self/task/<tid>/syscall), which tells that main is parked";
  // The cleanup ran before glibc exit; main, returning meanwhile, was parked by the exit
  // guard; the handlers ran once, on the exiting thread only.
  EXPECT_EQ(r.out, "cleanup:done\nmain:parked\nhandler runs:1\n");
}

TEST(RtExit, ReentrantExitIsANonUnwindingPanic) {
  ChildResult r = quon_test::run({.program = "exit_reentrant"});
  EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe();
  EXPECT_NE(r.err.find(":\nstd::process::exit called re-entrantly\n"), std::string::npos) << r.err;
  EXPECT_TRUE(ends_with(r.err, "thread caused non-unwinding panic. aborting.\n")) << r.err;
}

TEST(RtExit, AbortWritesNothingAndDiesOfSigabrt) {
  for (const char* how : {"process_abort", "c_abi"}) {
    ChildResult r = quon_test::run({.program = "abort", .args = {how}});
    EXPECT_TRUE(r.killed_by(SIGABRT)) << how << ": " << r.describe();
    EXPECT_EQ(r.out, "") << how;
    EXPECT_EQ(r.err, "") << how;
  }
}

TEST(RtFatal, WritesOneExactLineThenAborts) {
  struct Case {
    const char* how;
    const char* line;
  } cases[] = {
      {"literal", INIT_BUG},
      {"fmt", "fatal runtime error: failed to initiate panic, error 5, aborting\n"},
  };
  for (const Case& c : cases) {
    ChildResult r = quon_test::run({.program = "fatal", .args = {c.how}});
    EXPECT_TRUE(r.killed_by(SIGABRT)) << c.how << ": " << r.describe();
    EXPECT_EQ(r.err, c.line) << c.how;
    EXPECT_EQ(r.out, "");
  }
}
