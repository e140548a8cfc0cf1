#include "std/sys/personality/eh_personality.h"

#include <gtest/gtest.h>
#include <setjmp.h>

#include "support/test_payload.h"
#include "core/intrinsics/catch_unwind.h"
#include "frames.h"

using quon::u32;
using quon::usize;
using namespace test_payload;
using quon::core::intrinsics::catch_unwind;
namespace unwind = quon::std::sys::pal::unix::unwind;

namespace {

// f(data) for the test frames: raise a Quon panic and keep the unwinder's answer.
struct Raise {
  TestPayload payload;
  u32 result = 0;
};
void raise_it(void* data) {
  Raise* r = static_cast<Raise*>(data);
  r->result = raise(&r->payload);
}

using FrameFn = int (*)(void (*)(void*), void*, LandingRecord*);

// Runs `frame` around a raise, with the catch frame above it.
struct Through {
  FrameFn frame = nullptr;
  Raise raise;
  LandingRecord rec;
  int frame_result = -1;
  void* exception = nullptr;
  RawBox caught{nullptr, nullptr};
};
Through through(FrameFn frame) {
  Through t;
  t.frame = frame;
  return t;
}
void run_frame(void* data) {
  Through* t = static_cast<Through*>(data);
  t->frame_result = t->frame(raise_it, &t->raise, &t->rec);
}
void catch_it(void* data, void* exception) {
  Through* t = static_cast<Through*>(data);
  t->exception = exception;
  t->caught = __quon_panic_cleanup(exception);
}

}  // namespace

TEST(Personality, CleanupFrameRunsItsPadAndResumes) {
  Through t = through(quon_test_cleanup_frame);
  ASSERT_EQ(catch_unwind(run_frame, &t, catch_it), 1);
  EXPECT_EQ(t.frame_result, -1);  // the frame did not return
  EXPECT_EQ(t.rec.count, 1);
  EXPECT_EQ(t.rec.eax, t.exception);  // the pad got the exception in eax ...
  EXPECT_EQ(t.rec.edx, 0u);           // ... and 0 in edx
  EXPECT_EQ(t.caught.data, t.raise.payload.boxed);
  drop_box(t.caught);
}

TEST(Personality, FilterFrameIsAHandler) {
  Through t = through(quon_test_filter_frame);
  EXPECT_EQ(catch_unwind(run_frame, &t, catch_it), 0);  // stopped below the catch frame
  EXPECT_EQ(t.frame_result, 1);
  EXPECT_EQ(t.rec.count, 1);
  ASSERT_NE(t.rec.eax, nullptr);
  EXPECT_EQ(t.rec.edx, 0u);
  drop_box(__quon_panic_cleanup(t.rec.eax));
}

TEST(Personality, FrameWithoutTableIsPassed) {
  Through t = through(quon_test_no_table_frame);
  ASSERT_EQ(catch_unwind(run_frame, &t, catch_it), 1);
  EXPECT_EQ(t.caught.data, t.raise.payload.boxed);
  drop_box(t.caught);
}

TEST(Personality, UncoveredCallFailsTheSearch) {
  Through t = through(quon_test_uncovered_frame);
  EXPECT_EQ(catch_unwind(run_frame, &t, catch_it), 0);
  EXPECT_EQ(t.raise.result, 3u);  // fatal phase-1 error, raised to the raiser
  EXPECT_EQ(t.frame_result, 0);
}

TEST(Personality, MalformedTableFailsTheSearch) {
  Through t = through(quon_test_malformed_frame);
  EXPECT_EQ(catch_unwind(run_frame, &t, catch_it), 0);
  EXPECT_EQ(t.raise.result, 3u);
}

TEST(Personality, OtherVersionsAreRefusedUnread) {
  // Null exception and context: nothing may be read for a version other than 1.
  EXPECT_EQ(quon_eh_personality(2, unwind::SEARCH_PHASE, 0, nullptr, nullptr),
            unwind::FATAL_PHASE1_ERROR);
  EXPECT_EQ(quon_eh_personality(0, unwind::CLEANUP_PHASE, 0, nullptr, nullptr),
            unwind::FATAL_PHASE1_ERROR);
}

// Forced unwinding (as thread cancellation does) through a filter frame.
extern "C" {
using StopFn = unwind::ReasonCode (*)(int, unwind::Action, unwind::ExceptionClass,
                                      unwind::UnwindException*, unwind::UnwindContext*, void*);
unwind::ReasonCode _Unwind_ForcedUnwind(unwind::UnwindException*, StopFn, void*);
usize _Unwind_GetCFA(unwind::UnwindContext*);
}

namespace {
struct Forced {
  unwind::UnwindException exception{};
  usize stop_above = 0;  // a frame whose CFA is above this belongs to the test itself
  jmp_buf back;
  unwind::ReasonCode result = unwind::NO_REASON;
};
Forced* forced;

unwind::ReasonCode stop_at_test(int, unwind::Action, unwind::ExceptionClass,
                                unwind::UnwindException*, unwind::UnwindContext* ctx, void*) {
  // Called before each frame's personality routine: by the time the test's own frame
  // comes up, the filter frame below has been given its chance.
  if (_Unwind_GetCFA(ctx) > forced->stop_above) longjmp(forced->back, 1);
  return unwind::NO_REASON;
}
void force(void*) {
  forced->result = _Unwind_ForcedUnwind(&forced->exception, stop_at_test, nullptr);
}

struct ForcedRun {
  bool passed = false;  // the unwind went on past the frame, up to this helper
  int frame_result = -1;
  unwind::ReasonCode result = unwind::NO_REASON;
};

// Forces an unwind from inside `frame` and stops it at this helper's frame.
ForcedRun force_through(FrameFn frame, LandingRecord* rec) {
  static Forced state;
  forced = &state;
  ::memcpy(&state.exception.exception_class, "TESTTEST", 8);
  volatile int marker = 0;
  state.stop_above = reinterpret_cast<usize>(&marker);
  ForcedRun run;
  if (setjmp(state.back) == 0) {
    run.frame_result = frame(force, nullptr, rec);
    run.result = state.result;
  } else {
    run.passed = true;
  }
  return run;
}
}  // namespace

TEST(Personality, ForcedUnwindPassesAFilter) {
  LandingRecord rec;
  ForcedRun run = force_through(quon_test_filter_frame, &rec);
  EXPECT_TRUE(run.passed) << "forced unwind returned " << run.result;
  EXPECT_EQ(rec.count, 0);  // the filter's landing pad did not run
}

TEST(Personality, ForcedUnwindStopsAtAFrameThatMustNotUnwind) {
  // The cleanup phase's answer for such a frame is a fatal phase-2 error, which the
  // unwinder hands back to the one who forced the unwind.
  LandingRecord rec;
  ForcedRun run = force_through(quon_test_uncovered_frame, &rec);
  EXPECT_FALSE(run.passed) << "the forced unwind passed the frame";
  EXPECT_EQ(run.frame_result, 0);
  EXPECT_EQ(run.result, unwind::FATAL_PHASE2_ERROR);
}
