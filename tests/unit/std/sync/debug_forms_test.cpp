/*
 * Feeds each debug function a fresh recording sink twice, first with default options and then with
 * the alternate flag, and compares the text. Types shown without fields read the same both ways,
 * while a type with a field spreads over indented lines with a trailing comma.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include "std/sync/barrier.h"
#include "std/sync/once.h"
#include "std/sync/poison/condvar.h"

namespace qsync = ::quon::std::sync;

namespace {

TEST(SyncDebugForms, CompactAndPretty) {
  qsync::barrier::BarrierWaitResult leader{true};
  qsync::once::OnceState poisoned{true, 0};
  const quon_test::Opts pretty{.alternate = true};
  struct Row {
    quon_test::FormatFn fn;
    // Untyped, so each row must pair it with the function for that very type; it is null where the
    // expected text shows no field.
    const void* value;
    const char* compact;
    const char* pretty;
  } rows[] = {
      {qsync::barrier::debug_barrier, nullptr, "Barrier { .. }", "Barrier { .. }"},
      {qsync::once::debug_once, nullptr, "Once { .. }", "Once { .. }"},
      {qsync::poison::condvar::debug_condvar, nullptr, "Condvar { .. }", "Condvar { .. }"},
      {qsync::barrier::debug_barrier_wait_result, &leader, "BarrierWaitResult { is_leader: true }",
       "BarrierWaitResult {\n    is_leader: true,\n}"},
      {qsync::once::debug_once_state, &poisoned, "OnceState { poisoned: true }",
       "OnceState {\n    poisoned: true,\n}"},
  };
  for (const Row& r : rows) {
    for (bool p : {false, true}) {
      quon_test::RecordingSink sink;
      quon_test::Formatter f(sink.ref(), (p ? pretty : quon_test::Opts{}).options());
      ASSERT_EQ(r.fn(r.value, &f), quon_test::Result::Ok);
      EXPECT_EQ(sink.out, p ? r.pretty : r.compact);
    }
  }
}

}  // namespace
