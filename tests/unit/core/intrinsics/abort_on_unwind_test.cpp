/*
 * Checks that abort_on_unwind comes back normally when its callback does, and that an exception
 * leaving the callback ends the process with SIGABRT and a message chosen by the UnwindGuard
 * value. The unwinding cases are death tests, since the process running them does not survive.
 */
#include "core/intrinsics/abort_on_unwind.h"

#include <gtest/gtest.h>

#include "std/sys/pal/unix/unwind.h"

using quon::core::intrinsics::abort_on_unwind;
using quon::core::intrinsics::UnwindGuard;
namespace unwind = quon::std::sys::pal::unix::unwind;

namespace {

// Static storage keeps the exception object alive after the frame of `raise` is gone.
unwind::UnwindException exception{};

void ret(void* data) { ++*static_cast<int*>(data); }
void raise(void*) {
  ::memcpy(&exception.exception_class, "TESTTEST", 8);
  _Unwind_RaiseException(&exception);
}

}  // namespace

TEST(AbortOnUnwind, ReturnsWhenTheFunctionReturns) {
  int calls = 0;
  abort_on_unwind(ret, &calls, UnwindGuard::CannotUnwind);
  // On a normal return the guard value makes no difference.
  abort_on_unwind(ret, &calls, UnwindGuard::InCleanup);
  EXPECT_EQ(calls, 2);
}

// The guard stops the exception even below gtest's own handler, and ends the process as a
// non-unwinding panic.
TEST(AbortOnUnwindDeathTest, UnwindingOutIsANonUnwindingPanic) {
  EXPECT_EXIT(abort_on_unwind(raise, nullptr, UnwindGuard::CannotUnwind),
              testing::KilledBySignal(SIGABRT),
              "panicked at .*:\npanic in a function that cannot unwind\n.*"
              "thread caused non-unwinding panic. aborting.\n$");
}

TEST(AbortOnUnwindDeathTest, UnwindingOutOfACleanupDestructor) {
  EXPECT_EXIT(abort_on_unwind(raise, nullptr, UnwindGuard::InCleanup),
              testing::KilledBySignal(SIGABRT),
              "panicked at .*:\npanic in a destructor during cleanup\n.*"
              "thread caused non-unwinding panic. aborting.\n$");
}
