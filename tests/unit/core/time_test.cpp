/*
 * Checks durations held as whole seconds plus nanoseconds: how they are rendered, calculated with,
 * divided, and built from floating-point seconds. The rendering cases are rows of a table, each
 * run through the debug formatter with its own options and compared as text. The arithmetic cases
 * compare exact values, and a sweep over boundary values ties division to multiplication and
 * addition. Failures are seen in two ways: checked forms give an empty option or an error kind,
 * while operators and other panicking forms have their panic text captured and compared.
 */
#include "core/time.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/test_sink.h"  // first: it names ::std unqualified
#include "support/panic_capture.h"

using quon::core::time::Duration;
using quon::core::time::TryFromFloatSecsError;
namespace qtime = quon::core::time;
using quon_test::format_with;
using quon_test::Opts;

namespace quon::core::time {
// Failures show durations as seconds and nanoseconds, not as their bytes.
void PrintTo(const Duration& d, ::std::ostream* os) { *os << d.secs << " s " << d.nanos << " ns"; }
}  // namespace quon::core::time

namespace {

// One rendering case. The expected text is compared byte for byte, so a micro sign is spelled as
// its two UTF-8 bytes even though padding counts it as one character.
struct DebugCase {
  quon::u64 secs;
  quon::u32 nanos;
  Opts opts;
  const char* expected;
};

Opts prec(int p) {
  Opts o;
  o.precision = p;
  return o;
}
// The default alignment is Unknown rather than Left, so rows that give only a width test the
// formatter's own default, which pads on the right.
Opts width(int w, quon::core::fmt::Alignment a = quon::core::fmt::Alignment::Unknown,
           quon::u32 fill = ' ') {
  Opts o;
  o.width = w;
  o.align = a;
  o.fill = fill;
  return o;
}

}  // namespace

TEST(Duration, DebugTable) {
  using A = quon::core::fmt::Alignment;
  Opts plus;
  plus.plus = true;
  Opts wide_prec = width(12, A::Right);
  wide_prec.precision = 2;
  // Rounding the largest duration to whole seconds gives 2^64, one more than the seconds field can
  // hold. That is 20 digits plus the unit, 21 characters, so a width of 23 leaves two spaces.
  Opts overflow_wide = prec(0);
  overflow_wide.width = 23;
  const DebugCase cases[] = {
      {1, 500000000, {}, "1.5s"},
      {1, 0, {}, "1s"},
      {0, 1000001, {}, "1.000001ms"},
      {0, 1000, {}, "1\xC2\xB5s"},
      {0, 0, {}, "0ns"},
      {0, 123456789, {}, "123.456789ms"},
      {0, 999, {}, "999ns"},
      {3600, 1, {}, "3600.000000001s"},
      // Rounding half up at the precision, carrying through nines into the integer part.
      {1, 999000000, prec(2), "2.00s"},
      {1, 500000000, prec(0), "2s"},
      {1, 400000000, prec(0), "1s"},
      {0, 999999500, prec(3), "1000.000ms"},
      {0, 1234500, prec(3), "1.235ms"},
      {0, 1234499, prec(3), "1.234ms"},
      {0, 1999, prec(0), "2\xC2\xB5s"},
      // A precision above 9 pads with zeros.
      {1, 500000000, prec(12), "1.500000000000s"},
      {0, 7, prec(2), "7.00ns"},
      {~quon::u64(0), 999999999, prec(0), "18446744073709551616s"},
      {~quon::u64(0), 999999999, {}, "18446744073709551615.999999999s"},
      // Width: default left, the whole rendering padded; "µ" counts as one character.
      {1, 500000000, width(10), "1.5s      "},
      {1, 500000000, width(10, A::Right), "      1.5s"},
      {1, 500000000, width(9, A::Center, '*'), "**1.5s***"},
      {0, 1500, width(7), "1.5\xC2\xB5s  "},
      {0, 1500, width(2), "1.5\xC2\xB5s"},
      {1, 999000000, wide_prec, "       2.00s"},
      {~quon::u64(0), 999999999, overflow_wide, "18446744073709551616s  "},
      {1, 500000000, plus, "+1.5s"},
  };
  for (const DebugCase& c : cases) {
    Duration d{c.secs, c.nanos};
    EXPECT_EQ(format_with(qtime::debug_duration, d, c.opts), c.expected)
        << c.secs << "s " << c.nanos << "ns";
  }
}

TEST(Duration, ArithmeticAndConversions) {
  // 2500000000 ns still fits in 32 bits; it carries 2 s into the seconds and leaves 500000000 ns.
  EXPECT_EQ(Duration::new_(1, 2500000000u), (Duration{3, 500000000}));
  EXPECT_EQ(Duration::from_millis(1500), (Duration{1, 500000000}));
  EXPECT_EQ(Duration::from_micros(2000001), (Duration{2, 1000}));
  EXPECT_EQ(Duration::from_nanos(3000000007ull), (Duration{3, 7}));
  Duration d{5, 250000000};
  EXPECT_EQ(d.subsec_millis(), 250u);
  EXPECT_EQ(d.subsec_micros(), 250000u);
  EXPECT_EQ(d.as_millis(), (quon::U128{5250, 0}));
  // 2^64-1 seconds in nanoseconds needs 94 bits.
  quon::U128 big = Duration::max().as_nanos();
  // (2^64 - 1) * 10^9 + (10^9 - 1) = 10^9 * 2^64 - 1.
  EXPECT_EQ(big.lo, ~quon::u64(0));
  // 10^9 * 2^64 - 1 equals (10^9 - 1) * 2^64 + (2^64 - 1), hence 999999999 in the high word and
  // all ones in the low word.
  EXPECT_EQ(big.hi, 999999999ull);

  EXPECT_EQ(*(Duration{1, 600000000}.checked_add(Duration{0, 500000000})), (Duration{2, 100000000}));
  EXPECT_TRUE(Duration::max().checked_add(Duration{0, 1}).is_none());
  // 100000000 ns is less than 200000000 ns, so a second is borrowed: 1100000000 - 200000000 =
  // 900000000, with 1 s left.
  EXPECT_EQ(*(Duration{2, 100000000}.checked_sub(Duration{0, 200000000})), (Duration{1, 900000000}));
  EXPECT_TRUE((Duration{1, 0}.checked_sub(Duration{1, 1})).is_none());
  EXPECT_EQ(*(Duration{1, 500000000}.checked_mul(3)), (Duration{4, 500000000}));
  EXPECT_TRUE(Duration::max().checked_mul(2).is_none());
  EXPECT_EQ(*(Duration{10, 0}.checked_div(4)), (Duration{2, 500000000}));
  EXPECT_EQ(*(Duration{1, 1}.checked_div(3)), (Duration{0, 333333333}));
  // 1000000002 / 3 is exactly 333333334. Dividing the leftover second and the 2 ns separately
  // would give 333333333 + 0 and lose a nanosecond, because their remainders 1 and 2 together make
  // another 3.
  EXPECT_EQ(*(Duration{1, 2}.checked_div(3)), (Duration{0, 333333334}));
  EXPECT_EQ((Duration{1, 2} / 3), (Duration{0, 333333334}));
  EXPECT_TRUE((Duration{1, 0}.checked_div(0)).is_none());
  EXPECT_EQ((Duration{1, 0}.saturating_sub(Duration{2, 0})), Duration::zero());
  EXPECT_EQ((Duration::max().saturating_add(Duration{1, 0})), Duration::max());
  EXPECT_LT((Duration{1, 999999999}), (Duration{2, 0}));
}

// Division truncates the exact quotient once: q * k <= d < (q + 1 ns) * k, with the product
// and sum taken by the exact checked forms (nothing means beyond the largest duration, so
// beyond d). Multiplying back and dividing again gives the same duration.
TEST(Duration, DivisionIsTheExactQuotientTruncatedOnce) {
  // The seconds sit on both sides of 2^32 and reach the 64-bit limit; the divisors surround 10^9
  // and reach the 32-bit limit. Zero is left out because it has no quotient.
  const quon::u64 secs[] = {0, 1, 2, 999, 0xFFFFFFFFull, 0x100000000ull, 1ull << 63, ~0ull};
  const quon::u32 nanos[] = {0, 1, 2, 333333333, 999999999};
  const quon::u32 divisors[] = {1, 2, 3, 7, 1000, 999999999, 1000000000, 1000000001, 1u << 31, 0xFFFFFFFFu};
  for (quon::u64 s : secs) {
    for (quon::u32 n : nanos) {
      const Duration d{s, n};
      for (quon::u32 k : divisors) {
        SCOPED_TRACE(std::to_string(s) + " s " + std::to_string(n) + " ns / " + std::to_string(k));
        quon::Option<Duration> q = d.checked_div(k);
        ASSERT_TRUE(q.is_some());
        ASSERT_LT(q->nanos, qtime::NANOS_PER_SEC);
        quon::Option<Duration> low = q->checked_mul(k);
        // q * k is at most d, so this product must fit; an empty result is itself a failure.
        ASSERT_TRUE(low.is_some());
        EXPECT_LE(*low, d);
        quon::Option<Duration> up = q->checked_add(Duration{0, 1});
        // Adding 1 ns can already overflow: the largest duration divided by 1 is itself. The upper
        // bound then holds without a comparison.
        quon::Option<Duration> high = up.is_some() ? up->checked_mul(k) : quon::Option<Duration>();
        if (high.is_some()) EXPECT_GT(*high, d);
        quon::Option<Duration> back = d.checked_mul(k);
        // d * k is an exact multiple of k, so nothing is truncated on the way back. Products that
        // do not fit, such as 2^63 s times 2, are skipped.
        if (back.is_some()) EXPECT_EQ(*back->checked_div(k), d);
      }
    }
  }
}

TEST(Duration, OverflowPanics) {
  quon::test::PanicCapture cap;
  // 10^9 ns is exactly one second, and carrying it into seconds that are already at their maximum
  // overflows.
  EXPECT_EQ(cap.caught_text([] { (void)Duration::new_(~quon::u64(0), 1000000000u); }),
            "overflow in Duration::new");
  EXPECT_EQ(cap.caught_text([] { (void)(Duration{1, 0} - Duration{1, 1}); }),
            "overflow when subtracting durations");
  EXPECT_EQ(cap.caught_text([] { (void)(Duration::max() + Duration{0, 1}); }),
            "overflow when adding durations");
  EXPECT_EQ(cap.caught_text([] { (void)(Duration::max() * 2); }),
            "overflow when multiplying duration by scalar");
  EXPECT_EQ(cap.caught_text([] { (void)(Duration{1, 0} / 0); }),
            "divide by zero error when dividing duration by scalar");
}

TEST(Duration, FloatSeconds) {
  using Kind = TryFromFloatSecsError::Kind;
  EXPECT_EQ(qtime::try_from_secs_f64(2.5).value(), (Duration{2, 500000000}));
  EXPECT_EQ(qtime::try_from_secs_f64(0.0).value(), Duration::zero());
  EXPECT_EQ(qtime::try_from_secs_f32(0.25f).value(), (Duration{0, 250000000}));
  // 2^-30 s is 0.93132257... ns: the nearest whole nanosecond.
  EXPECT_EQ(qtime::try_from_secs_f64(1.0 / (1 << 30)).value(), (Duration{0, 1}));
  // This is 2^64 - 2048, the largest double below 2^64, so it is the last value whose seconds fit.
  // The next double, 2^64 itself, is expected to overflow below.
  EXPECT_EQ(qtime::try_from_secs_f64(18446744073709549568.0).value(),
            (Duration{18446744073709549568ull, 0}));
  EXPECT_EQ(qtime::try_from_secs_f64(-1.0).err().kind, Kind::Negative);
  EXPECT_EQ(qtime::try_from_secs_f64(18446744073709551616.0).err().kind, Kind::OverflowOrNan);
  EXPECT_EQ(qtime::try_from_secs_f64(__builtin_nan("")).err().kind, Kind::OverflowOrNan);
  EXPECT_EQ(qtime::try_from_secs_f32(__builtin_inff()).err().kind, Kind::OverflowOrNan);

  quon::test::PanicCapture cap;
  // The whole-second part of -0.5 is zero, so the sign has to be tested on the float and not on
  // the truncated seconds.
  EXPECT_EQ(cap.caught_text([] { (void)qtime::from_secs_f64(-0.5); }),
            "cannot convert float seconds to Duration: value is negative");
  EXPECT_EQ(cap.caught_text([] { (void)qtime::from_secs_f32(__builtin_nanf("")); }),
            "cannot convert float seconds to Duration: value is either too big or NaN");
  TryFromFloatSecsError neg{Kind::Negative};
  // The message has 59 characters, so a width of 62 puts three spaces before it and shows that
  // padding applies to the error text too.
  Opts right = width(62, quon::core::fmt::Alignment::Right);
  EXPECT_EQ(format_with(qtime::display_try_from_float_secs_error, neg, right),
            "   cannot convert float seconds to Duration: value is negative");
}
