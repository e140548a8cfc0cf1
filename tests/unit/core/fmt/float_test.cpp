/*
 * Pins the exact text of 64-, 32- and 16-bit floats for the display, debug and exponent forms,
 * using tables of hand-written expectations. check_rows feeds each table through format_with.
 * Later tests call the same formatters through the format-string engine and with a sink that fails
 * partway.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/fmt/float.h"
#include "core/fmt/format_args.h"
#include "support/test_sink.h"

using namespace quon_test;
namespace fl = quon::core::fmt::float_;
using quon::core::num::F16;

namespace {

double from_bits(u64 b) {
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}

// One case: the value, its options and the full expected text.
struct Row {
  double v;
  Opts o;
  std::string want;
};

// The trait name serves as a label in failure messages and does not affect the formatting.
void check_rows(FormatFn fn, const char* trait, std::initializer_list<Row> rows) {
  for (const Row& r : rows)
    EXPECT_EQ(format_with(fn, r.v, r.o), r.want) << trait << " of " << r.v;
}

TEST(FloatDisplay, ShortestAndExact) {
  // Without a precision the fewest digits that read back are printed, never with an exponent. With
  // one, the exact binary value is rounded: 1.005 is stored slightly below 1.005 and gives 1.00,
  // while 0.25 and 0.75 are true ties and go to the even digits 2 and 8. NaN never shows a sign,
  // but a negative value that rounds to zero keeps its minus.
  check_rows(&fl::display_f64, "Display",
             {
                 {1.0, {}, "1"},
                 {0.1 + 0.2, {}, "0.30000000000000004"},
                 {1e21, {}, "1000000000000000000000"},
                 {-0.0, {}, "-0"},
                 {NAN, {}, "NaN"},
                 {-NAN, {.plus = true}, "NaN"},
                 {INFINITY, {}, "inf"},
                 {-INFINITY, {}, "-inf"},
                 {1.0, {.plus = true}, "+1"},
                 {1.5e-7, {}, "0.00000015"},
                 {123.456, {}, "123.456"},
                 {1.7976931348623157e308, {}, "17976931348623157" + std::string(292, '0')},
                 {from_bits(1), {}, "0." + std::string(323, '0') + "5"},
                 // Exact: correctly rounded, ties to even on the binary value.
                 {1.005, {.precision = 2}, "1.00"},
                 {0.25, {.precision = 1}, "0.2"},
                 {0.75, {.precision = 1}, "0.8"},
                 {0.5, {.precision = 0}, "0"},
                 {1.5, {.precision = 0}, "2"},
                 {2.5, {.precision = 0}, "2"},
                 {1e-10, {.precision = 3}, "0.000"},
                 {-1e-10, {.precision = 3}, "-0.000"},
                 {0.1, {.precision = 30}, "0.100000000000000005551115123126"},
                 {1e21, {.precision = 2}, "1000000000000000000000.00"},
                 {0.0, {.precision = 3}, "0.000"},
                 {9.5, {.precision = 0}, "10"},
                 {NAN, {.precision = 3}, "NaN"},
             });
}

TEST(FloatDebug, SwitchesNotationAtTheRangeEnds) {
  // Plain notation runs from 1e-4 up to, but not including, 1e16; outside that range an exponent
  // is used. Whole numbers in plain notation get ".0" so that they still read as floats.
  check_rows(&fl::debug_f64, "Debug",
             {
                 {1.0, {}, "1.0"},
                 {1e15, {}, "1000000000000000.0"},
                 {1e16, {}, "1e16"},
                 {0.0001, {}, "0.0001"},
                 {0.00001, {}, "1e-5"},
                 {0.0, {}, "0.0"},
                 {-0.0, {}, "-0.0"},
                 {NAN, {}, "NaN"},
                 {-INFINITY, {}, "-inf"},
                 {1.5, {.precision = 3}, "1.500"},
                 {from_bits(1), {}, "5e-324"},
                 {-1.25e-300, {}, "-1.25e-300"},
             });
}

TEST(FloatExp, ShortestAndExact) {
  // Rounding can carry into the exponent: 9.999 with two decimals becomes 10.00 and is written
  // 1.00e1. 0.125 is 1.25e-1, an exact tie at one decimal, and goes to the even 1.2e-1.
  check_rows(&fl::lower_exp_f64, "LowerExp",
             {
                 {1234.5, {}, "1.2345e3"},
                 {1234.5, {.precision = 2}, "1.23e3"},
                 {0.0, {}, "0e0"},
                 {0.0, {.precision = 3}, "0.000e0"},
                 {0.00012, {}, "1.2e-4"},
                 {from_bits(1), {}, "5e-324"},
                 {1.7976931348623157e308, {}, "1.7976931348623157e308"},
                 {1.0, {.precision = 5}, "1.00000e0"},
                 {9.999, {.precision = 2}, "1.00e1"},
                 {0.125, {.precision = 1}, "1.2e-1"},
                 {-5.0, {.plus = true}, "-5e0"},
                 {5.0, {.plus = true}, "+5e0"},
                 {NAN, {.precision = 2}, "NaN"},
             });
  check_rows(&fl::upper_exp_f64, "UpperExp",
             {{1234.5, {}, "1.2345E3"}, {0.0, {}, "0E0"}, {0.001, {.precision = 1}, "1.0E-3"}});
}

TEST(FloatPadding, ZerosFollowTheSign) {
  // With the zero option the padding goes between sign and digits: -1.50 has five characters, so
  // width 8 puts three zeros after the minus. Without an alignment numbers are pushed to the
  // right, and inf takes zeros as well.
  check_rows(&fl::display_f64, "Display",
             {
                 {-1.5, {.zero = true, .width = 8, .precision = 2}, "-0001.50"},
                 {1.5, {.width = 6}, "   1.5"},
                 {1.5, {.align = Alignment::Left, .width = 6}, "1.5   "},
                 {1.5, {.fill = '*', .align = Alignment::Center, .width = 7}, "**1.5**"},
                 {INFINITY, {.zero = true, .width = 6}, "000inf"},
                 {1.5, {.plus = true, .zero = true, .width = 6}, "+001.5"},
             });
  check_rows(&fl::lower_exp_f64, "LowerExp", {{-1.5, {.zero = true, .width = 8}, "-001.5e0"}});
}

TEST(FloatFormatting, NarrowTypesUseTheirOwnShortestDigits) {
  EXPECT_EQ(format_with(&fl::display_f32, 0.1f, {}), "0.1");
  EXPECT_EQ(format_with(&fl::debug_f32, 16777216.0f, {}), "16777216.0");
  EXPECT_EQ(format_with(&fl::debug_f32, 1e16f, {}), "1e16");
  // The smallest float is about 1.4e-45, but the single digit 1 already reads back as it, so no
  // more digits are printed.
  EXPECT_EQ(format_with(&fl::lower_exp_f32, std::numeric_limits<float>::denorm_min(), {}), "1e-45");
  EXPECT_EQ(format_with(&fl::display_f32, 3.4028235e38f, {}), "340282350000000000000000000000000000000");
  // A precision shows the stored value instead of the shortest digits, and 0.1f lies slightly
  // above 0.1.
  EXPECT_EQ(format_with(&fl::display_f32, 0.1f, {.precision = 10}), "0.1000000015");
  EXPECT_EQ(format_with(&fl::display_f16, F16{0x3C00}, {}), "1");
  EXPECT_EQ(format_with(&fl::display_f16, F16{0x2E66}, {}), "0.1");
  // The value is 65504; 65500 has fewer digits and still reads back as the same 16 bits.
  EXPECT_EQ(format_with(&fl::display_f16, F16{0x7BFF}, {}), "65500");
  EXPECT_EQ(format_with(&fl::lower_exp_f16, F16{0x0001}, {}), "6e-8");
  EXPECT_EQ(format_with(&fl::debug_f16, F16{0x7BFF}, {}), "65500.0");
  // 1e-4 rounded to 16 bits is still fixed; its lower neighbour is not.
  EXPECT_EQ(format_with(&fl::debug_f16, F16{0x068E}, {}), "0.0001");
  // 0x068E is 1678 * 2^-24, about 1.00017e-4, and 0x068D is 1677 * 2^-24, about 9.9957e-5. The
  // limit of 1e-4 falls between them, so this one takes an exponent.
  EXPECT_EQ(format_with(&fl::debug_f16, F16{0x068D}, {}), "9.996e-5");
  EXPECT_EQ(format_with(&fl::debug_f16, F16{0xFC00}, {}), "-inf");
  // 2^-24 ends after 24 decimals; the remaining six are zeros.
  EXPECT_EQ(format_with(&fl::display_f16, F16{0x0001}, {.precision = 30}), "0.000000059604644775390625000000");
}

TEST(FloatFormatting, ThroughTheEngineAsCompiledCodeCallsIt) {
  using namespace quon::core::fmt::format_args;
  double x = 2.5, y = -0.0;
  float z = 1e-7f;
  // The arguments match the placeholders in order, one formatter each. In the fifth, 2.5E0 has
  // five characters, so width 8 adds three spaces in front.
  Args<"{} {:?} {:e} {:+.3} {:>8.1E}|{:?}"> a{arg(&x, fl::display_f64), arg(&x, fl::debug_f64),
                                               arg(&x, fl::lower_exp_f64), arg(&x, fl::display_f64),
                                               arg(&x, fl::upper_exp_f64), arg(&y, fl::debug_f64)};
  RecordingSink sink;
  ASSERT_EQ(quon::core::fmt::write(sink.ref(), a.get()), Result::Ok);
  EXPECT_EQ(sink.out, "2.5 2.5 2.5e0 +2.500    2.5E0|-0.0");
  Args<"{:?}"> b{arg(&z, fl::debug_f32)};
  RecordingSink s2;
  ASSERT_EQ(quon::core::fmt::write(s2.ref(), b.get()), Result::Ok);
  // The digits come from the float itself; widened to double, the same value would need many more.
  EXPECT_EQ(s2.out, "1e-7");
}

// The text is a minus, 12, the point and 40 decimals: 44 characters, so width 10 adds no padding.
// Each index from 0 to 3 must give Err, so the output has to take at least four writes, and a
// failure in any of those must reach the caller.
TEST(FloatFormatting, SinkFailureStopsTheWrite) {
  double x = -12.5;
  for (int fail = 0; fail < 4; ++fail) {
    RecordingSink sink;
    sink.fail_at = fail;
    Formatter f(sink.ref(), Opts{.zero = true, .width = 10, .precision = 40}.options());
    EXPECT_EQ(fl::display_f64(&x, &f), Result::Err) << fail;
  }
}

}  // namespace
