// The panic runtime observed from outside: the default hook's exact output, the backtrace
// style setting, the abort paths and their messages, and the exit status of a panicking
// main.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "support/harness.h"

using quon_test::ChildResult;
using quon_test::ChildSpec;

namespace {

constexpr char NOTE[] =
    "note: run with `QUON_BACKTRACE=1` environment variable to display a backtrace\n";

// The tid the program reported on its standard output ("tid:<n>\n").
std::string reported_tid(const ChildResult& r) {
  size_t at = r.out.find("tid:");
  if (at == std::string::npos) return "?";
  size_t end = r.out.find('\n', at);
  return r.out.substr(at + 4, end - at - 4);
}

std::string report(const std::string& name, const std::string& tid, const std::string& msg) {
  return "\nthread '" + name + "' (" + tid + ") panicked at src/main.q:4:5:\n" + msg + "\n";
}

ChildResult scenario(const std::string& name,
                     std::vector<std::pair<std::string, std::optional<std::string>>> env = {
                         {"QUON_BACKTRACE", std::nullopt}}) {
  return quon_test::run({.program = "panic_scenarios", .args = {name}, .env = env});
}

}  // namespace

TEST(PanicProcess, PanickingMainPrintsTheReportAndExits101) {
  ChildResult r = scenario("literal");
  EXPECT_EQ(r.err, report("main", reported_tid(r), "boom") + NOTE);
  EXPECT_TRUE(r.exited_with(101)) << r.describe();
}

TEST(PanicProcess, OnlyTheFirstPanicPrintsTheNote) {
  ChildResult r = scenario("twice");
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  std::string tid = reported_tid(r);
  EXPECT_EQ(r.err, report("main", tid, "first") + NOTE + report("main", tid, "second"));
}

TEST(PanicProcess, BacktraceStyleComesFromTheEnvironment) {
  struct Case {
    std::optional<std::string> value;
    const char* style;
  } cases[] = {
      {std::nullopt, "Off"}, {"0", "Off"},   {"1", "Short"},
      {"full", "Full"},      {"", "Short"},  {"yes", "Short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    ChildResult r = scenario("style", {{"QUON_BACKTRACE", c.value}});
    ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), std::string("style:") + c.style + "\n");
    // The note belongs to the Off style; the other styles print the backtrace instead
    // (its lines are pinned by the backtrace tests).
    std::string expected = report("main", reported_tid(r), "styled");
    if (std::string(c.style) == "Off") {
      EXPECT_EQ(r.err, expected + NOTE);
    } else {
      EXPECT_EQ(r.err.substr(0, expected.size() + 17), expected + "stack backtrace:\n");
    }
  }
}

TEST(PanicProcess, MessageLongerThanTheBufferIsPrintedWhole) {
  ChildResult r = scenario("long");
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  std::string text;
  for (int i = 0; i < 600; ++i) text += char('a' + i % 26);
  EXPECT_EQ(r.err, report("main", reported_tid(r), "long: " + text) + NOTE);
}

TEST(PanicProcess, OtherThreadsAreUnnamed) {
  ChildResult r = scenario("thread");
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.err, report("<unnamed>", reported_tid(r), "on a thread") + NOTE);
}

TEST(PanicProcess, NamedThreadsReportTheirHandlesName) {
  ChildResult r = scenario("named_thread");
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.err, report("worker-7", reported_tid(r), "named") + NOTE);
}

TEST(PanicProcess, AlwaysAbortFlagAbortsWithoutTheHook) {
  ChildResult r = scenario("always_abort");
  EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe();
  EXPECT_EQ(r.err, "aborting due to panic at src/main.q:4:5:\ndoomed\n");
}

TEST(PanicProcess, NonUnwindingPanicRunsTheHookThenAborts) {
  ChildResult r = scenario("nounwind");
  EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe();
  EXPECT_EQ(r.err, report("main", reported_tid(r), "halt") + NOTE +
                       "thread caused non-unwinding panic. aborting.\n");
}

TEST(PanicProcess, PanicInsideTheHookAbortsWithoutASecondHookCall) {
  ChildResult r = scenario("hook_panics");
  EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe();
  EXPECT_EQ(r.err,
            "hook call\npanicked at src/hook.q:7:1:\nin hook\n"
            "thread panicked while processing panic. aborting.\n");
}

TEST(PanicProcess, SetHookFromAHookIsAPanicInTheHook) {
  ChildResult r = scenario("hook_sets");
  EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe();
  const std::string head = "panicked at library/std/panicking/hook.cpp:";
  const std::string tail =
      ":\ncannot modify the panic hook from a panicking thread\n"
      "thread panicked while processing panic. aborting.\n";
  ASSERT_GT(r.err.size(), head.size() + tail.size()) << r.err;
  EXPECT_EQ(r.err.substr(0, head.size()), head);
  EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
}

TEST(PanicProcess, TakeHookWithNoneSetGivesTheDefaultHook) {
  ChildResult r = scenario("take_default");
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.err, report("main", reported_tid(r), "by hand") + NOTE);
}

// A hook may leave by unwinding (here through `resume_unwind`, caught further out). The
// hook lock is free again afterwards, for this thread and for others, and later panics
// still reach the hook and print.
TEST(PanicProcess, AHookThatUnwindsReleasesTheHookLock) {
  ChildResult r = quon_test::run({.program = "panic_scenarios",
                                  .args = {"hook_unwinds"},
                                  .env = {{"QUON_BACKTRACE", std::nullopt}}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("tid:")), "caught:from the hook\ntaken\ntaken\n");
  EXPECT_EQ(r.err, report("main", reported_tid(r), "after") + NOTE);
}

// Catching a re-raised payload inside the hook does not end the hook's run: a panic after
// it is still a panic inside the hook.
TEST(PanicProcess, APanicAfterTheHookCaughtItsOwnUnwindStillAborts) {
  ChildResult r = scenario("hook_recovers_then_panics");
  EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe();
  EXPECT_EQ(r.err,
            "panicked at src/hook.q:7:1:\nin hook\n"
            "thread panicked while processing panic. aborting.\n");
}

// The unwinder finds no catch frame on the thread's stack and refuses to start.
TEST(PanicProcess, UnwinderRefusingToStartIsFatalWithItsReasonCode) {
  ChildResult r = scenario("uncaught_thread");
  EXPECT_TRUE(r.killed_by(SIGABRT)) << r.describe();
  EXPECT_EQ(r.err, report("<unnamed>", reported_tid(r), "nowhere to go") + NOTE +
                       "fatal runtime error: failed to initiate panic, error 5, aborting\n");
}
