// Spawned threads seen from outside: the stack sizes handed to the C library, the kernel's
// view of thread names, join results, spawn hooks, scoped threads, output capture, and that
// many threads leave no mappings or descriptors behind.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "support/harness.h"

using quon_test::ChildResult;

namespace {

ChildResult run_spawn(std::vector<std::string> args,
                      std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
  return quon_test::run({.program = "spawn", .args = std::move(args), .env = std::move(env)});
}

// The C library's minimum stack from the report's first line ("min <n>").
std::string minimum_of(const std::string& out) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(out, m, std::regex("^min ([0-9]+)\n"))) << out;
  return m[1].str();
}

std::string round_up_to_page(const std::string& n) {
  unsigned long v = std::stoul(n);
  return std::to_string((v + 4095) / 4096 * 4096);
}

}  // namespace

TEST(Spawn, StackSizesAsPassedToTheCLibrary) {
  // Each spawn's line lists every size the library tried, in order; the spawns are: size 0,
  // size 100001, no size, no size after the program set QUON_MIN_STACK itself, 3 GiB.
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::optional<std::string> min_stack;  // QUON_MIN_STACK, or unset
    // With "{min}" and "{min_page}" for the C library's minimum and that rounded to pages.
    std::vector<std::string> lines;
  } cases[] = {
      {"defaults", {"stacks"}, std::nullopt,
       {"{min} ok", "100001 ok", "2097152 ok", "2097152 ok",
        "3221225472 err operation would block 11"}},
      // A setter that wants whole pages: the refused size is rounded up once.
      {"whole pages", {"stacks", "strict"}, std::nullopt,
       {"{min} {min_page} ok", "100001 102400 ok", "2097152 ok", "2097152 ok",
        "3221225472 err operation would block 11"}},
      // Refused even after rounding: the fixed error, no OS code.
      {"refused", {"stacks", "refuse"}, std::nullopt,
       {"{min} {min_page} err invalid input parameter 0", "100001 102400 err invalid input parameter 0",
        "2097152 2097152 err invalid input parameter 0", "2097152 2097152 err invalid input parameter 0",
        "3221225472 3221225472 err invalid input parameter 0"}},
      // Read once: the program's later change of the variable is not seen.
      {"QUON_MIN_STACK", {"stacks"}, "300000",
       {"{min} ok", "100001 ok", "300000 ok", "300000 ok", "3221225472 err operation would block 11"}},
      {"QUON_MIN_STACK below the minimum", {"stacks"}, "0",
       {"{min} ok", "100001 ok", "{min} ok", "{min} ok", "3221225472 err operation would block 11"}},
      {"QUON_MIN_STACK not a number", {"stacks"}, "2m",
       {"{min} ok", "100001 ok", "2097152 ok", "2097152 ok", "3221225472 err operation would block 11"}},
      // The largest 32-bit value still fits the cache word (as one less): read once too.
      {"QUON_MIN_STACK at the top", {"stacks"}, "4294967295",
       {"{min} ok", "100001 ok", "4294967294 err invalid input parameter 22",
        "4294967294 err invalid input parameter 22", "3221225472 err operation would block 11"}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::optional<std::string>>> env = {
        {"QUON_MIN_STACK", c.min_stack}};
    ChildResult r = run_spawn(c.args, env);
    ASSERT_TRUE(r.exited_with(0)) << c.label << ": " << r.describe() << r.err;
    std::string min = minimum_of(r.out);
    std::string expected = "min " + min + "\n";
    for (std::string line : c.lines) {
      line = std::regex_replace(line, std::regex("\\{min_page\\}"), round_up_to_page(min));
      line = std::regex_replace(line, std::regex("\\{min\\}"), min);
      expected += line + "\n";
    }
    EXPECT_EQ(r.out, expected) << c.label;
  }
}

TEST(Spawn, KernelSeesTheNameCutTo15Bytes) {
  if (std::string why = quon_test::proc_self_missing(); !why.empty()) GTEST_SKIP() << why;
  ChildResult r = run_spawn({"names"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  // An unnamed thread keeps the name it got from its creator: the program's.
  EXPECT_EQ(r.out, "abcdefghijklmno\nshort\nspawn\n");
}

TEST(Spawn, JoinReturnsTheValueOrThePanicPayload) {
  ChildResult r = run_spawn({"join"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "value:42 payload:boom\n");
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("thread 'worker' \\([0-9]+\\) panicked at tests/process/programs/spawn.cpp:[0-9]+:[0-9]+:\nboom\n")))
      << r.err;
}

TEST(Spawn, UnnamedThreadPanicsUnderItsPlaceholderName) {
  ChildResult r = run_spawn({"panic-unnamed"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "joined err\n");
  EXPECT_TRUE(std::regex_search(r.err, std::regex("thread '<unnamed>' \\([0-9]+\\) panicked at .*\nunnamed boom\n")))
      << r.err;
}

TEST(Spawn, HooksRunInTheChildNewestFirstAndPassToGrandchildren) {
  ChildResult r = run_spawn({"hooks"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  // B was added last, so it heads the list; its hook runs in the parent with the child's
  // handle, what it returned in the child. The thread built with no_hooks gets none.
  EXPECT_EQ(r.out,
            "B sees child\nB in child\nA in child\n"
            "B sees grandchild\nB in grandchild\nA in grandchild\n"
            "bare ran\n");
}

TEST(Spawn, PanickingHookClosureIsTheThreadsPanic) {
  ChildResult r = run_spawn({"hook-panic"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  // Neither the later hook closure nor the thread's own closure runs; both are dropped,
  // and join hands back the hook closure's payload.
  EXPECT_EQ(r.out, "dropped A\ndropped main\npayload:hook boom\n");
  EXPECT_TRUE(std::regex_search(r.err, std::regex("thread 'hooked' \\([0-9]+\\) panicked at .*\nhook boom\n")))
      << r.err;
}

TEST(Spawn, ScopedThreadsBorrowFromTheEnclosingFrame) {
  ChildResult r = run_spawn({"scoped"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "count:40\n");
}

TEST(Spawn, ScopePanicsOnlyAfterAllItsThreadsEnded) {
  ChildResult r = run_spawn({"scoped-panic"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  // The slow thread had finished before the scope's own panic was raised.
  EXPECT_EQ(r.out, "late:1 caught:a scoped thread panicked\n");
  EXPECT_NE(r.err.find("scoped boom\n"), std::string::npos) << r.err;
}

TEST(Spawn, JoinedPanicDoesNotMakeTheScopePanic) {
  ChildResult r = run_spawn({"scoped-joined"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "scope returned, join saw the panic\n");
  EXPECT_EQ(r.err.find("a scoped thread panicked"), std::string::npos) << r.err;
}

TEST(Spawn, ChildInheritsTheOutputCapture) {
  ChildResult r = run_spawn({"capture"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  EXPECT_EQ(r.out, "sink:from the child\n");
}

TEST(Spawn, ThousandThreadsLeaveNoMappingsOrDescriptorsBehind) {
  if (std::string why = quon_test::proc_self_missing(); !why.empty()) GTEST_SKIP() << why;
  // Each thread's alternate signal stack and its guard page are unmapped when it ends.
  ChildResult r = run_spawn({"churn", "1000"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, std::regex("maps:([0-9]+) ([0-9]+) fds:([0-9]+) ([0-9]+)\n")))
      << r.out;
  EXPECT_EQ(m[1].str(), m[2].str()) << r.out;
  EXPECT_EQ(m[3].str(), m[4].str()) << r.out;
}
