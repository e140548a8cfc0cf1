/*
 * Tests time points stored as signed seconds plus nanoseconds, first the Timespec arithmetic and
 * then Instant and SystemTime, which are built on it. The checked operations report failure
 * through an empty option or an error, while the operators panic on overflow, which PanicCapture
 * turns into text to compare. Edge cases are built from fixed Timespec values, so they do not
 * depend on the clock.
 */
#include "std/time.h"

#include <gtest/gtest.h>
#include <time.h>

#include "support/test_sink.h"  // first: it names ::std unqualified
#include "support/panic_capture.h"

using quon::core::time::Duration;
using quon::std::sys::pal::unix::time::Timespec;
using quon::std::time::Instant;
using quon::std::time::SystemTime;
using quon::std::time::UNIX_EPOCH;
using quon_test::format_with;

TEST(Timespec, DifferenceAndCheckedArithmetic) {
  Timespec a{5, 100}, b{3, 200};
  // The nanoseconds borrow a second: 1000000100 - 200 = 999999900, leaving 5 - 1 - 3 = 1 second.
  // With the operands swapped, the same distance comes back as the error.
  EXPECT_EQ(a.sub_timespec(b).value(), (Duration{1, 999999900}));
  EXPECT_EQ(b.sub_timespec(a).err(), (Duration{1, 999999900}));
  // Nanoseconds count forward even before zero: {-1, 500000000} is -0.5 s, which lies 1.5 s after
  // -2 s.
  EXPECT_EQ((Timespec{-1, 500000000}).sub_timespec(Timespec{-2, 0}).value(), (Duration{1, 500000000}));

  // 600000000 + 500000000 passes one second, so 1 is carried and 100000000 stays.
  EXPECT_EQ(*(Timespec{1, 600000000}.checked_add_duration(Duration{0, 500000000})),
            (Timespec{2, 100000000}));
  // More unsigned seconds than i64 holds still fit from a negative time.
  EXPECT_EQ(*(Timespec{INT64_MIN, 0}.checked_add_duration(Duration{~0ull, 0})),
            (Timespec{INT64_MAX, 0}));
  // Here the carry out of the nanoseconds is what overflows the seconds.
  EXPECT_TRUE((Timespec{INT64_MAX, 999999999}.checked_add_duration(Duration{0, 1})).is_none());
  EXPECT_TRUE((Timespec{0, 0}.checked_add_duration(Duration{~0ull, 0})).is_none());
  EXPECT_EQ(*(Timespec{2, 100}.checked_sub_duration(Duration{0, 200})), (Timespec{1, 999999900}));
  // The borrow for a single nanosecond would need a second below INT64_MIN.
  EXPECT_TRUE((Timespec{INT64_MIN, 0}.checked_sub_duration(Duration{0, 1})).is_none());
  EXPECT_TRUE((Timespec::new_(1, 1000000000)).is_err());
  EXPECT_TRUE((Timespec::new_(1, -1)).is_err());
}

TEST(Timespec, ClocksAgreeWithTheCLibrary) {
  struct timespec c{};
  clock_gettime(CLOCK_MONOTONIC, &c);
  // Clock 1 is CLOCK_MONOTONIC on Linux and 0 is CLOCK_REALTIME. Reading between two C library
  // calls gives exact bounds without a tolerance.
  Timespec mine = Timespec::now(1);
  struct timespec after{};
  clock_gettime(CLOCK_MONOTONIC, &after);
  EXPECT_GE(mine, (Timespec{c.tv_sec, quon::u32(c.tv_nsec)}));
  EXPECT_LE(mine, (Timespec{after.tv_sec, quon::u32(after.tv_nsec)}));
  // The wall clock is past 2020 and its nanoseconds are in range.
  Timespec wall = Timespec::now(0);
  EXPECT_GT(wall.tv_sec, 1577836800);
  EXPECT_LT(wall.tv_nsec, 1000000000u);
}

TEST(Instant, SaturatingAndCheckedDifferences) {
  Instant earlier = Instant::now();
  Instant later = earlier + Duration::from_millis(3);
  EXPECT_EQ(later - earlier, Duration::from_millis(3));
  // The operator stops at zero when the result would be negative; the checked form returns none
  // for the same operands.
  EXPECT_EQ(earlier - later, Duration::zero());
  EXPECT_TRUE(earlier.checked_duration_since(later).is_none());
  EXPECT_EQ(*later.checked_duration_since(earlier), Duration::from_millis(3));
  EXPECT_LT(later.elapsed(), Duration::from_secs(60));
  Instant back = later;
  back -= Duration::from_millis(3);
  EXPECT_EQ(back, earlier);

  quon::test::PanicCapture cap;
  EXPECT_EQ(cap.caught_text([&] { (void)(earlier + Duration::max()); }),
            "overflow when adding duration to instant");
  Instant low{Timespec{INT64_MIN, 0}};
  EXPECT_EQ(cap.caught_text([&] { low -= Duration{0, 1}; }),
            "overflow when subtracting duration from instant");
}

TEST(SystemTime, LaterArgumentIsAnErrorWithTheDistance) {
  SystemTime later = UNIX_EPOCH + Duration{10, 5};
  auto r = UNIX_EPOCH.duration_since(later);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.err().duration(), (Duration{10, 5}));
  EXPECT_EQ(format_with(quon::std::time::display_system_time_error, r.err(), {}),
            "second time provided was later than self");
  EXPECT_EQ(later.duration_since(UNIX_EPOCH).value(), (Duration{10, 5}));
  EXPECT_TRUE(SystemTime::now().duration_since(UNIX_EPOCH).is_ok());

  quon::test::PanicCapture cap;
  SystemTime big{Timespec{INT64_MAX, 0}};
  // The expected text says "instant" for SystemTime too, so the message does not tell the two
  // types apart.
  EXPECT_EQ(cap.caught_text([&] { (void)(big + Duration{1, 0}); }),
            "overflow when adding duration to instant");
  EXPECT_EQ(cap.caught_text([&] { (void)(UNIX_EPOCH - Duration::max()); }),
            "overflow when subtracting duration from instant");
}

TEST(SystemTime, DebugShapes) {
  // The debug form prints the raw fields, not the time they add up to, which is -2.999999993 s.
  SystemTime t{Timespec{-3, 7}};
  EXPECT_EQ(format_with(quon::std::time::debug_system_time, t, {}),
            "SystemTime { tv_sec: -3, tv_nsec: 7 }");
  Instant i{Timespec{12, 345}};
  EXPECT_EQ(format_with(quon::std::time::debug_instant, i, {}),
            "Instant { tv_sec: 12, tv_nsec: 345 }");
  EXPECT_EQ(format_with(quon::std::time::debug_instant, i, {.alternate = true}),
            "Instant {\n    tv_sec: 12,\n    tv_nsec: 345,\n}");
}
