// A clock that cannot be read panics through the result-unwrap path with the I/O error it
// got: the operating-system error for a failed call, the fixed "invalid timestamp" error
// for nanoseconds out of range; for either clock, and with the exit status of a panicking
// main.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "support/harness.h"

using quon_test::ChildResult;

TEST(ClockRead, FailurePanicsWithTheIoErrorInDebugForm) {
  const std::string einval = std::string("Os { code: 22, kind: InvalidInput, message: \"") +
                             strerror(22) + "\" }";
  const std::string invalid = "Error { kind: InvalidData, message: \"invalid timestamp\" }";
  struct Case {
    const char* answer;
    const char* clock;
    const std::string& error;
  } cases[] = {{"einval", "monotonic", einval},
               {"einval", "realtime", einval},
               {"nanos", "monotonic", invalid},
               {"nanos", "realtime", invalid}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " " + c.clock);
    ChildResult r = quon_test::run({.program = "clock_failure",
                                    .args = {c.answer, c.clock},
                                    .env = {{"QUON_BACKTRACE", "0"}}});
    EXPECT_TRUE(r.exited_with(101)) << r.describe() << r.err;
    EXPECT_EQ(r.out, "");
    size_t at = r.err.find(") panicked at library/std/src/sys/pal/unix/time:");
    ASSERT_NE(at, std::string::npos) << r.err;
    std::string message = r.err.substr(r.err.find(":\n", at) + 2);
    EXPECT_EQ(message, "called `Result::unwrap()` on an `Err` value: " + c.error + "\n" +
                           "note: run with `QUON_BACKTRACE=1` environment variable to display a "
                           "backtrace\n")
        << r.err;
  }
}
