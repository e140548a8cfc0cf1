#include "panic_unwind/exception.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include "support/malloc_spy.h"
#include "core/intrinsics/catch_unwind.h"
#include "std/alloc.h"
#include "support/test_payload.h"

using quon::u8;
using quon::u32;
using namespace test_payload;
using quon::core::intrinsics::catch_unwind;
using quon::panic_unwind::Exception;
using quon::panic_unwind::QUON_EXCEPTION_CLASS;

namespace {

struct Attempt {
  TestPayload payload;
  u32 raise_result = 0;
  void* exception = nullptr;
  RawBox caught{nullptr, nullptr};
};

void raise_payload(void* data) {
  Attempt* run = static_cast<Attempt*>(data);
  run->raise_result = raise(&run->payload);
}

void take_payload(void* data, void* exception) {
  Attempt* run = static_cast<Attempt*>(data);
  run->exception = exception;
  run->caught = __quon_panic_cleanup(exception);
}

}  // namespace

TEST(QuonException, ClassIsTheEightBytesInMemoryOrder) {
  EXPECT_EQ(::memcmp(&QUON_EXCEPTION_CLASS, "KEB\0QUON", 8), 0);
}

TEST(QuonException, PayloadTravelsFromRaiseToCatch) {
  Attempt run;
  ASSERT_EQ(catch_unwind(raise_payload, &run, take_payload), 1);
  EXPECT_EQ(run.payload.take_calls, 1);
  EXPECT_EQ(run.caught.data, run.payload.boxed);
  EXPECT_EQ(run.caught.vtable, &quon::core::any::any_vtable_of<Boxed>);
  EXPECT_EQ(run.payload.drops, 0);  // the payload is the catcher's now
  drop_box(run.caught);
  EXPECT_EQ(run.payload.drops, 1);
}

TEST(QuonException, ObjectLayoutAsRaised) {
  // Look at the object the unwinder carried before the catch takes it apart.
  Attempt run;
  auto inspect = [](void* data, void* exception) {
    Attempt* r = static_cast<Attempt*>(data);
    const Exception* e = static_cast<const Exception*>(exception);
    EXPECT_EQ(::memcmp(e, "KEB\0QUON", 8), 0);
    EXPECT_NE(e->header.exception_cleanup, nullptr);
    EXPECT_NE(e->canary, nullptr);
    EXPECT_EQ(e->cause.data, r->payload.boxed);
    take_payload(data, exception);
  };
  ASSERT_EQ(catch_unwind(raise_payload, &run, inspect), 1);
  drop_box(run.caught);
}

namespace {
// A foreign (C++) exception whose own cleanup announces itself.
struct Thrown {
  ~Thrown() { (void)::write(2, "foreign cleanup\n", 16); }
};
void throw_foreign(void*) { throw Thrown{}; }
void reject(void*, void* exception) { __quon_panic_cleanup(exception); }
}  // namespace

TEST(QuonExceptionDeathTest, ForeignExceptionIsDeletedThenAborts) {
  EXPECT_EXIT(catch_unwind(throw_foreign, nullptr, reject), testing::KilledBySignal(SIGABRT),
              "^foreign cleanup\nfatal runtime error: Quon cannot catch foreign exceptions, "
              "aborting\n$");
}

namespace {
void announce_delete(quon::std::sys::pal::unix::unwind::ReasonCode,
                     quon::std::sys::pal::unix::unwind::UnwindException*) {
  (void)::write(2, "deleted\n", 8);
}
}  // namespace

TEST(QuonExceptionDeathTest, AnotherRuntimesExceptionAbortsWithoutDeleting) {
  // Right class, but a canary that is not this runtime's.
  static const u8 other_canary = 0;
  static Exception other{};
  other.header.exception_class = QUON_EXCEPTION_CLASS;
  other.header.exception_cleanup = announce_delete;
  other.canary = &other_canary;
  auto raise_other = [](void*) { _Unwind_RaiseException(&other.header); };
  EXPECT_EXIT(catch_unwind(raise_other, nullptr, reject), testing::KilledBySignal(SIGABRT),
              "^fatal runtime error: Quon cannot catch foreign exceptions, aborting\n$");
}

TEST(QuonExceptionDeathTest, DiscardedByAForeignCatchDropsPayloadThenAborts) {
  auto discard = [] {
    TestPayload payload;
    payload.announce_drop = true;
    try {
      raise(&payload);
    } catch (...) {
      // Swallowed: leaving the handler destroys the exception through its cleanup.
    }
  };
  EXPECT_EXIT(discard(), testing::KilledBySignal(SIGABRT),
              "^payload dropped\nfatal runtime error: Quon panics must be rethrown, aborting\n$");
}

TEST(QuonExceptionDeathTest, PanickingPayloadDestructorCannotUnwind) {
  auto discard = [] {
    TestPayload payload;
    payload.raise_on_drop = true;
    try {
      raise(&payload);
    } catch (...) {
    }
  };
  EXPECT_EXIT(discard(), testing::KilledBySignal(SIGABRT),
              "panic in a function that cannot unwind");
}

namespace {
void* raise_on_raw_thread(void* data) {
  raise_payload(data);
  return nullptr;
}
}  // namespace

TEST(QuonException, RaiseWithNoCatchingFrameReportsEndOfStack) {
  // A thread of our own: no frame of gtest above it to catch.
  Attempt run;
  pthread_t t;
  ASSERT_EQ(pthread_create(&t, nullptr, raise_on_raw_thread, &run), 0);
  ASSERT_EQ(pthread_join(t, nullptr), 0);
  EXPECT_EQ(run.raise_result, 5u);
  EXPECT_EQ(run.payload.take_calls, 1);
  EXPECT_EQ(run.payload.drops, 0);  // the object and its payload stay untouched
}

namespace {
quon::std::sys::pal::unix::unwind::UnwindException hook_exception{};
// An allocation-error hook that raises (as a panicking hook would).
void raising_hook(quon::Layout) { _Unwind_RaiseException(&hook_exception); }
void catch_hook_exception(void* data, void* exception) {
  static_cast<Attempt*>(data)->exception = exception;
}
}  // namespace

TEST(QuonException, PayloadIsDroppedWhenTheObjectCannotBeAllocated) {
  // The payload is boxed first; then allocating the exception object fails and the
  // failure hook unwinds through the raise. The library's own frame must drop the box on
  // the way out (a destructor in a library C++ frame, run by the personality routine).
  ::memcpy(&hook_exception.exception_class, "TESTTEST", 8);
  Attempt attempt;
  attempt.payload.preboxed = __quon_alloc(sizeof(Boxed), alignof(Boxed));
  quon::std::alloc::set_alloc_error_hook(raising_hook);
  int caught;
  {
    quon_test::MallocSpy spy;
    spy.fail_next(1);  // the 44-byte exception object
    caught = catch_unwind(raise_payload, &attempt, catch_hook_exception);
  }
  quon::std::alloc::set_alloc_error_hook(nullptr);
  EXPECT_EQ(caught, 1);
  EXPECT_EQ(attempt.exception, &hook_exception);
  EXPECT_EQ(attempt.payload.take_calls, 1);
  EXPECT_EQ(attempt.payload.drops, 1);
}
