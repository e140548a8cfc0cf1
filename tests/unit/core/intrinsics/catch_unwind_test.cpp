/*
 * Checks that catch_unwind returns 0 after a normal return and 1 after an exception, calling the
 * handler only in the second case. `body` and `on_catch` share a Frame through the data pointer,
 * and the tests read the outcome from it afterwards.
 */
#include "core/intrinsics/catch_unwind.h"

#include <gtest/gtest.h>

#include "std/sys/pal/unix/unwind.h"

using namespace quon;
namespace unwind = quon::std::sys::pal::unix::unwind;

namespace {

struct Frame {
  unwind::UnwindException* raise = nullptr;  // raised from inside f when set
  bool returned = false;
  void* caught = nullptr;
  int catch_calls = 0;
  int destructors = 0;
};

struct Guard {
  Frame* frame;
  ~Guard() { frame->destructors++; }
};

void body(void* data) {
  Frame* frame = static_cast<Frame*>(data);
  Guard guard{frame};
  // With a handler further up the stack this call does not come back, so `returned` stays false
  // and only the destructor of `guard` still runs.
  if (frame->raise != nullptr) _Unwind_RaiseException(frame->raise);
  frame->returned = true;
}

void on_catch(void* data, void* exception) {
  Frame* frame = static_cast<Frame*>(data);
  frame->caught = exception;
  frame->catch_calls++;
}

}  // namespace

TEST(CatchUnwind, ReturnsZeroWhenTheFunctionReturns) {
  Frame frame;
  EXPECT_EQ(core::intrinsics::catch_unwind(body, &frame, on_catch), 0);
  EXPECT_TRUE(frame.returned);
  EXPECT_EQ(frame.catch_calls, 0);
  EXPECT_EQ(frame.destructors, 1);
}

TEST(CatchUnwind, CatchesAnExceptionOfAnyClassAndHandsItOver) {
  unwind::UnwindException exception{};
  __builtin_memcpy(&exception.exception_class, "TESTTEST", 8);
  Frame frame;
  frame.raise = &exception;
  EXPECT_EQ(core::intrinsics::catch_unwind(body, &frame, on_catch), 1);
  EXPECT_FALSE(frame.returned);
  EXPECT_EQ(frame.catch_calls, 1);
  EXPECT_EQ(frame.caught, &exception);
  EXPECT_EQ(frame.destructors, 1);  // the cleanup in the frame between ran once
}

TEST(CatchUnwind, NestedFramesCatchInTheInnermostOnly) {
  unwind::UnwindException exception{};
  __builtin_memcpy(&exception.exception_class, "TESTTEST", 8);
  struct Outer {
    // Stays the first member: the outer call passes `&outer` to `on_catch`, which would treat that
    // address as a Frame.
    Frame inner;
    int inner_result = -1;
  } outer;
  outer.inner.raise = &exception;
  auto run_inner = [](void* data) {
    Outer* o = static_cast<Outer*>(data);
    o->inner_result = core::intrinsics::catch_unwind(body, &o->inner, on_catch);
  };
  // The inner call consumed the exception, so the outer one sees a normal return.
  EXPECT_EQ(core::intrinsics::catch_unwind(run_inner, &outer, on_catch), 0);
  EXPECT_EQ(outer.inner_result, 1);
  EXPECT_EQ(outer.inner.caught, &exception);
}
