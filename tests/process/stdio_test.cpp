// The standard streams as a process sees them: what reaches descriptor 1 by each way out,
// whole lines across threads, per-thread capture, closed and full descriptors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>

#include "support/harness.h"

namespace {

using quon_test::ChildResult;
using quon_test::ChildSpec;
using quon_test::run;

ChildResult run_case(std::vector<std::string> args) {
  ChildSpec spec{.program = "stdio", .args = std::move(args)};
  return run(spec);
}

TEST(StdioProcess, BufferedTextReachesFdOneByEveryOrderlyExitOnly) {
  struct Case {
    const char* name;
    int code;  // -1: killed by SIGABRT
    const char* out;
  };
  for (const Case& c : {Case{"partial", 0, "partial"}, Case{"exit", 0, "via exit"},
                        Case{"panic", 101, "before the panic"}, Case{"abort", -1, ""}}) {
    ChildSpec spec{.program = "stdio", .args = {c.name}, .no_core_dump = true};
    ChildResult r = run(spec);
    SCOPED_TRACE(c.name);
    if (c.code < 0) {
      EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe();
    } else {
      EXPECT_TRUE(r.exited_with(c.code)) << r.describe() << r.err;
    }
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(StdioProcess, OutputIsUnbufferedAfterTheExitCleanup) {
  ChildResult r = run_case({"unbuffered"});
  EXPECT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  // Buffered, "a" would follow the raw "b".
  EXPECT_EQ(r.out, "ab");
}

TEST(StdioProcess, LinesFromManyThreadsAreNeverInterleaved) {
  const int threads = 8;
  ChildResult r = run_case({"threads", std::to_string(threads)});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  std::istringstream in(r.out);
  std::string line;
  std::set<std::string> seen;
  while (std::getline(in, line)) {
    ASSERT_EQ(line.size(), 38u) << "torn line: " << line;
    int t = std::stoi(line.substr(7, 2));
    EXPECT_EQ(line.substr(19), char('a' + t % 26) + std::string(18, 'x')) << line;
    seen.insert(line.substr(0, 18));
  }
  EXPECT_EQ(seen.size(), size_t(threads * 200));
}

TEST(StdioProcess, CaptureTakesOnlyItsOwnThreadsPrintsAndPanicReports) {
  ChildResult r = run_case({"capture"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.err, "");
  // The other thread's line went to fd 1 directly, before the sink's contents.
  ASSERT_EQ(r.out.rfind("free\nsink:captured\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("panicked at tests/process/programs/stdio.cpp:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("into the sink\n"), std::string::npos) << r.out;
}

TEST(StdioProcess, ClosedStdoutAcceptsEverything) {
  ChildResult r = run_case({"print", "closed"});
  EXPECT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.err, "printed\n");
}

TEST(StdioProcess, FullStdoutPanicsWithTheDeviceError) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here to fill standard output";
  ChildResult r = run_case({"full"});
  EXPECT_TRUE(r.exited_with(101)) << r.describe();
  EXPECT_NE(r.err.find("failed printing to stdout: No space left on device (os error 28)\n"), std::string::npos)
      << r.err;
}

TEST(StdioProcess, BrokenPipeIsTheFailedPrintingPanic) {
  ChildSpec spec{.program = "stdio", .args = {"print"}, .stdout_mode = quon_test::Stream::BrokenPipe,
                 .signals = {{SIGPIPE, SIG_IGN}}};
  ChildResult r = run(spec);
  EXPECT_TRUE(r.exited_with(101)) << r.describe();
  EXPECT_NE(r.err.find("failed printing to stdout: "), std::string::npos) << r.err;
}

TEST(StdioProcess, PrintingFromInsideAPrintReentersTheLock) {
  ChildResult r = run_case({"reenter"});
  EXPECT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "<[inner]outer>\n");
}

}  // namespace

namespace {

TEST(StdioProcess, StdinReadLineThenLinesAcrossTheBuffer) {
  // The long line crosses the 8192-byte buffer; the last line has no newline.
  const std::string longline(10000, 'x');
  ChildSpec spec{.program = "stdio", .args = {"stdin"}, .stdin_mode = quon_test::Stream::Pipe,
                 .stdin_data = "first\nalpha\nbeta\r\n\n" + longline + "\ngamma"};
  ChildResult r = run(spec);
  EXPECT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "read_line 6\n[keep:first\n]\n[alpha]\n[beta]\n[]\n[" + longline +
                       "]\n[gamma]\nend\n");
}

TEST(StdioProcess, StdinClosedReadsAsAnEmptyInput) {
  // A descriptor 0 closed while the program runs (EBADF on every read) must look exactly
  // like an empty input: end of input everywhere, and the exact read's end-of-input error.
  const char* expected =
      "read_line 0\n[keep]\nread 0\nread_to_end 0\nread_exact error UnexpectedEof\n"
      "read_exact_empty 0\nlines none\n";
  for (const char* how : {"closed", "empty"}) {
    ChildSpec spec{.program = "stdio", .args = {"stdin_ops", how}};
    ChildResult r = run(spec);
    SCOPED_TRACE(how);
    EXPECT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    EXPECT_EQ(r.out, expected);
  }
}

}  // namespace
