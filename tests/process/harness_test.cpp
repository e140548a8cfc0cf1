// The harness itself: what other process tests rely on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/harness.h"

using quon_test::ChildResult;
using quon_test::ChildSpec;
using quon_test::Stream;

TEST(Harness, FeedsStdinAndCapturesBothStreamsWithoutDeadlock) {
  // More than a pipe buffer in each direction at once.
  std::string input(300000, 'q');
  for (size_t i = 0; i < input.size(); i += 997) input[i] = '\n';
  ChildSpec spec{.program = "echo", .args = {"one", "two words"}, .env = {{"QUON_ECHO", "set"}}};
  // The child copies its input until end of file before it writes to standard error, so the run
  // finishes only if the harness closes the pipe after the last byte.
  spec.stdin_mode = Stream::Pipe;
  spec.stdin_data = input;
  ChildResult r = quon_test::run(spec);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, input);
  EXPECT_EQ(r.err, "one\ntwo words\nset\n");
}

TEST(Harness, RemovesVariablesAndKillsAtTheTimeout) {
  // Set in the parent first, so "<unset>" below proves that `nullopt` removed an inherited
  // variable.
  setenv("QUON_ECHO", "inherited", 1);
  ChildResult r = quon_test::run({.program = "echo", .env = {{"QUON_ECHO", std::nullopt}}});
  unsetenv("QUON_ECHO");
  EXPECT_EQ(r.err, "<unset>\n");

  ChildSpec slow{.program = "echo", .args = {"sleep"}};
  // Far below the child's 60-second sleep, so only the timeout can end it this early.
  slow.timeout_ms = 200;
  r = quon_test::run(slow);
  EXPECT_TRUE(r.timed_out);
  EXPECT_TRUE(r.killed_by(SIGKILL)) << r.describe();
}
