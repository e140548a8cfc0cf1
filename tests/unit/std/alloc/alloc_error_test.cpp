/*
 * Drives allocation failure through the allocator's entry points and checks both the text reported
 * and how the process ends. Cases that end in an abort run in a forked child, and its stderr is
 * matched either by gtest's own pattern or exactly, through a StderrFile the parent reads back.
 * The installed hook is process-wide state: a child's hook dies with the child, while the
 * in-process panic case has to clear its own.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "alloc/alloc.h"
#include "core/panicking.h"
#include "support/panic_capture.h"
#include "support/malloc_spy.h"
#include "support/stderr_capture.h"
// Last: inside quon::std, `alloc::` in the panic headers must still name the alloc layer.
#include "std/alloc.h"

namespace {

using quon::Layout;
using quon::operator""_s;
using quon_test::MallocSpy;
using quon_test::StderrFile;
namespace oom = quon::alloc::alloc;

// 1 << 20 is 1048576, the number spelled out in the expected messages.
constexpr quon::usize MIB = 1u << 20;

// The child is forked without exec ("fast" style), so it shares the parent's file name.
TEST(AllocErrorDeathTest, DefaultHookWritesTheLineAndAborts) {
  StderrFile err;
  // The pattern is empty because the child's stderr has been redirected by then; the parent
  // compares the text itself afterwards.
  EXPECT_EXIT(
      {
        err.redirect();
        oom::handle_alloc_error(Layout{MIB, 8});
      },
      testing::KilledBySignal(SIGABRT), "");
  EXPECT_EQ(err.contents(), "memory allocation of 1048576 bytes failed\n");
}

// Formats on the stack and calls write directly, so the hook's own code asks for no heap block
// while a failure is being reported. Two 10-digit numbers and the fixed text come to 28
// characters, well inside the 64.
void test_hook(Layout l) {
  char line[64];
  int n = snprintf(line, sizeof line, "hook: %u/%u\n", unsigned(l.size), unsigned(l.align));
  (void)!write(2, line, size_t(n));
}

TEST(AllocErrorDeathTest, InstalledHookRunsInsteadOfTheMessageThenAborts) {
  StderrFile err;
  // The hook is set after the fork, so the parent's hook stays as it was.
  EXPECT_EXIT(
      {
        err.redirect();
        quon::std::alloc::set_alloc_error_hook(&test_hook);
        __quon_alloc_error_handler(MIB, 16);
      },
      testing::KilledBySignal(SIGABRT), "");
  EXPECT_EQ(err.contents(), "hook: 1048576/16\n");
}

TEST(AllocErrorDeathTest, ClearingTheHookRestoresTheDefault) {
  StderrFile err;
  // Installing a hook first gives the null something to undo: without the reset the child would
  // print "hook: 7/1".
  EXPECT_EXIT(
      {
        err.redirect();
        quon::std::alloc::set_alloc_error_hook(&test_hook);
        quon::std::alloc::set_alloc_error_hook(nullptr);
        oom::handle_alloc_error(Layout{7, 1});
      },
      testing::KilledBySignal(SIGABRT), "");
  EXPECT_EQ(err.contents(), "memory allocation of 7 bytes failed\n");
}

TEST(AllocErrorDeathTest, ExchangeMallocFailureIsAllocationFailure) {
  // The spy lives in the child, so the scripted failure cannot reach the parent's heap. Stderr is
  // left to gtest here, and ^ with $ demands that the message be the whole output.
  EXPECT_EXIT(
      {
        MallocSpy spy;
        spy.fail_next(1);
        oom::exchange_malloc(40, 4);
      },
      testing::KilledBySignal(SIGABRT), "^memory allocation of 40 bytes failed\n$");
}

TEST(AllocErrorDeathTest, FallbackHandlerPanicsWithoutUnwinding) {
  // Line and column match any digits, so edits to alloc.cpp do not disturb the test, and the
  // (.|\n)* group lets other output stand between the message and the final line.
  EXPECT_EXIT(__rdl_alloc_error_handler(MIB, 8), testing::KilledBySignal(SIGABRT),
              "panicked at library/alloc/alloc.cpp:[0-9]+:[0-9]+:\n"
              "memory allocation of 1048576 bytes failed\n"
              "(.|\n)*thread caused non-unwinding panic. aborting.\n$");
}

// Carries the size out of the hook, which leaves by unwinding and so has no other way to report
// it.
quon::usize g_hook_saw = 0;
void panicking_hook(Layout l) {
  g_hook_saw = l.size;
  quon::core::panicking::panic("hook refuses"_s, QUON_HERE);
}

// A hook that panics turns the failure into an ordinary panic: it unwinds out of the
// handler, and the abort after the hook is never reached.
TEST(AllocError, PanickingHookUnwindsInsteadOfAborting) {
  quon::test::PanicCapture cap;
  quon::std::alloc::set_alloc_error_hook(&panicking_hook);
  std::string text = cap.caught_text([] { oom::handle_alloc_error(Layout{24, 8}); });
  // Later tests in this process would otherwise meet the panicking hook.
  quon::std::alloc::set_alloc_error_hook(nullptr);
  EXPECT_EQ(text, "hook refuses");
  EXPECT_EQ(g_hook_saw, 24u);
  // A single recorded panic shows that the handler raised none of its own on top of the hook's.
  EXPECT_EQ(cap.record.calls, 1);
}

TEST(AllocError, CompileTimeBranchPanics) {
  quon::test::PanicCapture cap;
  EXPECT_EQ(cap.caught_text([] { oom::ct_error(); }), "allocation failed");
}

TEST(ExchangeMalloc, ZeroSizeIsTheDanglingAlignment) {
  // For size 0 the address is the alignment itself, here 16: not null and suitably aligned, with
  // no block behind it, so no dealloc follows. The 12-byte block is a real one and goes back with
  // the size and alignment it was requested with.
  EXPECT_EQ(oom::exchange_malloc(0, 16), reinterpret_cast<void*>(16));
  void* p = oom::exchange_malloc(12, 4);
  ASSERT_NE(p, nullptr);
  __quon_dealloc(p, 12, 4);
}

}  // namespace
