// The receive errors' texts: Display (padded like any text) and Debug, one row per value.
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include "std/sync/mpsc.h"

namespace mpsc = ::quon::std::sync::mpsc;

TEST(RecvErrors, DisplayAndDebugTexts) {
  mpsc::RecvError closed;
  // Two enums have a `Disconnected` value. Their Debug names agree, but their Display texts
  // differ, so each needs its own row.
  mpsc::TryRecvError empty = mpsc::TryRecvError::Empty,
                     gone = mpsc::TryRecvError::Disconnected;
  mpsc::RecvTimeoutError timeout = mpsc::RecvTimeoutError::Timeout,
                         senders_gone = mpsc::RecvTimeoutError::Disconnected;
  // The formatting functions take untyped pointers, so `value` must point at the exact type that
  // both functions of its row expect.
  struct Row {
    const void* value;
    quon_test::FormatFn display;
    quon_test::FormatFn debug;
    const char* text;
    const char* name;
  } rows[] = {
      {&closed, mpsc::display_recv_error, mpsc::debug_recv_error,
       "receiving on a closed channel", "RecvError"},
      {&empty, mpsc::display_try_recv_error, mpsc::debug_try_recv_error,
       "receiving on an empty channel", "Empty"},
      {&gone, mpsc::display_try_recv_error, mpsc::debug_try_recv_error,
       "receiving on a closed channel", "Disconnected"},
      {&timeout, mpsc::display_recv_timeout_error, mpsc::debug_recv_timeout_error,
       "timed out waiting on channel", "Timeout"},
      {&senders_gone, mpsc::display_recv_timeout_error, mpsc::debug_recv_timeout_error,
       "channel is empty and sending half is closed", "Disconnected"},
  };
  for (const Row& r : rows) {
    // Separate sinks and formatters keep the Display text from running into the Debug name.
    quon_test::RecordingSink text, name;
    quon_test::Formatter ft(text.ref(), quon_test::Opts{}.options());
    quon_test::Formatter fn(name.ref(), quon_test::Opts{}.options());
    // The status is asserted before the text is compared, so a formatting failure stops the test
    // rather than showing up as a puzzling partial string.
    ASSERT_EQ(r.display(r.value, &ft), quon_test::Result::Ok);
    ASSERT_EQ(r.debug(r.value, &fn), quon_test::Result::Ok);
    EXPECT_EQ(text.out, r.text);
    EXPECT_EQ(name.out, r.name);
  }
  // Display goes through the padding routine, so a width applies.
  quon_test::RecordingSink padded;
  // The text has 28 characters, so a width of 31 adds three spaces. They come after the text
  // because it is left-aligned when no alignment is given.
  quon_test::Formatter f(padded.ref(), quon_test::Opts{.width = 31}.options());
  ASSERT_EQ(mpsc::display_recv_timeout_error(&timeout, &f), quon_test::Result::Ok);
  EXPECT_EQ(padded.out, "timed out waiting on channel   ");
}
