// Thread ends observed from outside: thread-local destructor order on a thread's exit and
// on the main thread's, the release of the current handle after them, a destructor that
// panics, and the names of the main and other threads.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/harness.h"

using quon_test::ChildResult;

TEST(ThreadExit, FallbackDestructorsRunLastFirstThenTheHandleIsReleased) {
  ChildResult r = quon_test::run({.program = "thread_exit", .args = {"thread"}});
  EXPECT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  // D is registered by C while the list drains and runs in the same pass.
  EXPECT_EQ(r.out, "CDBA\nhandle released\n");
}

TEST(ThreadExit, MainThreadDestructorsRunAtExitInReverseOrder) {
  ChildResult r = quon_test::run({.program = "thread_exit", .args = {"main"}});
  EXPECT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "CBA");
}

TEST(ThreadExit, DestructorThatPanicsAborts) {
  ChildResult r = quon_test::run({.program = "thread_exit", .args = {"panic"}});
  EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("destructor failed\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("fatal runtime error: thread local panicked on drop, aborting\n"),
            std::string::npos)
      << r.err;
}

TEST(ThreadNames, MainIsDerivedOthersAreUnnamed) {
  ChildResult r = quon_test::run({.program = "thread_exit", .args = {"names"}});
  EXPECT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "main: main nul\nother: none\n");
}

TEST(ThreadExit, GuardKeyZeroIsReplacedAndFreedAgain) {
  ChildResult r = quon_test::run({.program = "thread_exit", .args = {"key"}});
  EXPECT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  if (r.out.rfind("first free key ", 0) == 0)
    GTEST_SKIP() << "key 0 was taken before the program ran (" << r.out.substr(0, r.out.size() - 1)
                 << "), so the case of a guard key 0 cannot be set up";
  // The first key of the process is 0: a second one (1) is kept and 0 is given back.
  // The main thread's fallback list never runs (its exit does not pass the key).
  EXPECT_EQ(r.out, "kept 1, next 0\n");
}
