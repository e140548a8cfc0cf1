/*
 * Tests integer formatting at three levels. Most tests pass a value and options through
 * format_with and compare the text, some against printf. Others call the digit routines directly
 * and check where in the caller's buffer the text lies, or drive Formatted parts through a
 * Formatter. The last ones run many formatters under an allocation counter and render a whole
 * record with mixed traits.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstring>
#include <cstdio>
#include <random>

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/num/fmt.h"
#include "support/malloc_spy.h"
#include "support/test_sink.h"

using namespace quon_test;
namespace num = quon::core::fmt::num;

namespace {

// The values sit where digit loops tend to break: zero, which still needs one digit, changes of
// length such as 9 to 10, the first value past 32 bits, and the signed minimums, whose magnitude
// does not fit their own type.
TEST(IntegerDisplay, EdgeValues) {
  EXPECT_EQ(format_with(&num::display_u32, u32(0), {}), "0");
  EXPECT_EQ(format_with(&num::display_u32, u32(9), {}), "9");
  EXPECT_EQ(format_with(&num::display_u32, u32(10), {}), "10");
  EXPECT_EQ(format_with(&num::display_u32, u32(1000), {}), "1000");
  EXPECT_EQ(format_with(&num::display_u32, u32(4294967295u), {}), "4294967295");
  EXPECT_EQ(format_with(&num::display_i32, i32(0), {}), "0");
  EXPECT_EQ(format_with(&num::display_i32, i32(-1), {}), "-1");
  EXPECT_EQ(format_with(&num::display_i32, INT32_MAX, {}), "2147483647");
  EXPECT_EQ(format_with(&num::display_i32, INT32_MIN, {}), "-2147483648");
  EXPECT_EQ(format_with(&num::display_u64, u64(0), {}), "0");
  EXPECT_EQ(format_with(&num::display_u64, UINT64_MAX, {}), "18446744073709551615");
  EXPECT_EQ(format_with(&num::display_u64, u64(4294967296ull), {}), "4294967296");
  EXPECT_EQ(format_with(&num::display_u64, u64(10000000000000000000ull), {}),
            "10000000000000000000");
  EXPECT_EQ(format_with(&num::display_i64, INT64_MAX, {}), "9223372036854775807");
  EXPECT_EQ(format_with(&num::display_i64, INT64_MIN, {}), "-9223372036854775808");
  EXPECT_EQ(format_with(&num::display_usize, usize(0xFFFFFFFFu), {}), "4294967295");
  EXPECT_EQ(format_with(&num::display_isize, isize(INT32_MIN), {}), "-2147483648");
  // Options go through pad_integral.
  EXPECT_EQ(format_with(&num::display_i32, i32(-7), {.zero = true, .width = 4}), "-007");
  EXPECT_EQ(format_with(&num::display_u32, u32(7), {.plus = true}), "+7");
}

TEST(IntegerDisplay, MatchesPrintfOnRandomValues) {
  // A fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 rng(12345);
  char want[32];
  for (int i = 0; i < 20000; ++i) {
    // The random shift of 0 to 63 spreads the values over all bit lengths. Without it nearly all
    // of them would have 19 or 20 digits and short numbers would hardly be tested.
    u64 v = rng() >> (rng() % 64);
    std::snprintf(want, sizeof want, "%" PRIu64, v);
    ASSERT_EQ(format_with(&num::display_u64, v, {}), want);
    i64 s = i64(v) * ((i & 1) ? -1 : 1);
    std::snprintf(want, sizeof want, "%" PRId64, s);
    ASSERT_EQ(format_with(&num::display_i64, s, {}), want);
    // Keeps the low 32 bits, so the 32-bit routines get their own varied values from the same
    // draw.
    u32 w = u32(v);
    std::snprintf(want, sizeof want, "%" PRIu32, w);
    ASSERT_EQ(format_with(&num::display_u32, w, {}), want);
    std::snprintf(want, sizeof want, "%" PRIx64, v);
    ASSERT_EQ(format_with(&num::lower_hex_u64, v, {}), want);
    std::snprintf(want, sizeof want, "%" PRIX32, w);
    ASSERT_EQ(format_with(&num::upper_hex_u32, w, {}), want);
  }
}

TEST(IntegerHex, PrefixOnlyWithAlternate) {
  EXPECT_EQ(format_with(&num::lower_hex_u32, u32(0), {}), "0");
  EXPECT_EQ(format_with(&num::lower_hex_u32, u32(255), {}), "ff");
  EXPECT_EQ(format_with(&num::upper_hex_u32, u32(255), {.alternate = true}), "0xFF");
  EXPECT_EQ(format_with(&num::lower_hex_u32, u32(255), {.alternate = true, .zero = true, .width = 10}),
            "0x000000ff");
  EXPECT_EQ(format_with(&num::lower_hex_usize, usize(0xDEADBEEF), {.alternate = true}), "0xdeadbeef");
  EXPECT_EQ(format_with(&num::upper_hex_usize, usize(16), {}), "10");
  EXPECT_EQ(format_with(&num::lower_hex_u64, UINT64_MAX, {}), "ffffffffffffffff");
  EXPECT_EQ(format_with(&num::upper_hex_u64, u64(0x1ull << 60), {.alternate = true}),
            "0x1000000000000000");
}

TEST(IntegerHex, U128FromItsHalves) {
  EXPECT_EQ(format_with(&num::lower_hex_u128, U128{0, 0}, {}), "0");
  EXPECT_EQ(format_with(&num::lower_hex_u128, U128{0xabc, 0}, {.alternate = true}), "0xabc");
  // The low half comes first, so this is 2^64 + 5. The low half must keep its leading zeros once
  // the high half has printed a digit.
  EXPECT_EQ(format_with(&num::lower_hex_u128, U128{0x5, 0x1}, {}), "10000000000000005");
  EXPECT_EQ(format_with(&num::upper_hex_u128, U128{UINT64_MAX, UINT64_MAX}, {}),
            std::string(32, 'F'));
  // The value has 17 hex digits; with the prefix that makes 19 characters, so width 20 adds a
  // single zero, after the prefix.
  EXPECT_EQ(format_with(&num::lower_hex_u128, U128{0, 0xf}, {.alternate = true, .zero = true, .width = 20}),
            "0x0f0000000000000000");
}

// Digits are placed against the end of the buffer and the returned Str points into it, so its
// start depends on the number of digits. The strings are built from pointer and length.
TEST(IntegerDigits, EndAtTheBufferEnd) {
  char buf[24];
  Str s = num::u64_fmt(1234567, buf, sizeof buf);
  EXPECT_EQ(std::string(s.ptr, s.len), "1234567");
  EXPECT_EQ(s.ptr + s.len, buf + sizeof buf);
  // The size passed in, not the size of the array, sets the end: with 10, the single digit lands
  // at index 9.
  Str z = num::u32_fmt(0, buf, 10);
  EXPECT_EQ(std::string(z.ptr, z.len), "0");
  EXPECT_EQ(z.ptr, buf + 9);
}

// A precision of -1 means none was given, and then trailing zeros are dropped, as in 1200 to
// 1.2e3. On a tie the last kept digit becomes even: 1235 goes up to 1.24 and 1245 stays at 1.24,
// while 1246 is past the tie. 9995 rounds to 1000, so the carry also raises the exponent, giving
// 1.00e4.
TEST(IntegerExp, RoundsHalfToEvenAndCarries) {
  struct Row {
    u64 v;
    int precision;
    const char* want;
  } rows[] = {
      {0, -1, "0e0"},         {0, 2, "0.00e0"},         {1200, -1, "1.2e3"},
      {1000, -1, "1e3"},      {123456, 2, "1.23e5"},    {1235, 2, "1.24e3"},
      {1245, 2, "1.24e3"},    {1246, 2, "1.25e3"},      {9995, 2, "1.00e4"},
      {15, 0, "2e1"},         {25, 0, "2e1"},           {5, 3, "5.000e0"},
      {99999, 3, "1.000e5"},  {UINT64_MAX, 0, "2e19"},  {UINT64_MAX, -1, "1.8446744073709551615e19"},
  };
  for (const Row& r : rows) {
    Opts o;
    o.precision = r.precision;
    EXPECT_EQ(format_with(&num::lower_exp_u64, r.v, o), r.want) << r.v << " " << r.precision;
    // Larger values would be cut by the cast and no longer match the expected text.
    if (r.v <= UINT32_MAX) {
      EXPECT_EQ(format_with(&num::lower_exp_u32, u32(r.v), o), r.want) << r.v;
    }
    EXPECT_EQ(format_with(&num::lower_exp_u128, U128{r.v, 0}, o), r.want) << r.v;
  }
  EXPECT_EQ(format_with(&num::upper_exp_i8, i8(-12), {}), "-1.2E1");
  EXPECT_EQ(format_with(&num::upper_exp_i8, i8(-128), {}), "-1.28E2");
  // 2^127 with 38 fraction digits is exact; one fewer digit rounds 1.70141...7 6 up.
  EXPECT_EQ(format_with(&num::lower_exp_i128, I128{0, 1ull << 63}, {}),
            "-1.70141183460469231731687303715884105728e38");
  // The maximum has 39 digits and this keeps 38. The dropped digit is a 5 with nothing after it, a
  // tie, and the kept digits end in an odd 5, so they round to 6.
  EXPECT_EQ(format_with(&num::lower_exp_u128, U128{~0ull, ~0ull}, {.precision = 37}),
            "3.4028236692093846346337460743176821146e38");
  // Zeros beyond the value's digits are parts, padded like an integer.
  EXPECT_EQ(format_with(&num::lower_exp_i32, i32(-5), {.zero = true, .width = 12, .precision = 4}),
            "-0005.0000e0");
  EXPECT_EQ(format_with(&num::lower_exp_u32, u32(5), {.plus = true, .width = 10, .precision = 2}),
            "   +5.00e0");
}

TEST(IntegerDigitCount, TheAdditionTrickMatchesCounting) {
  // Every boundary of every decimal length, through the exponent of the shortest form.
  u64 p = 1;
  // k reaches 19 because 10^19 is the largest power of ten in 64 bits. The multiplication after
  // the last pass wraps, which is defined for unsigned values, and the result is not used.
  for (int k = 0; k < 20; ++k, p *= 10) {
    std::string at = format_with(&num::lower_exp_u64, p, {});
    EXPECT_EQ(at, "1e" + std::to_string(k));
    if (p > 1) {
      // All nines round up to the next power at precision 0: 99 is 9.9e1 and becomes 1e2. The
      // single digit 9 loses nothing and stays 9e0. A digit count that was off by one would shift
      // the exponent.
      std::string below = format_with(&num::lower_exp_u64, p - 1, {.precision = 0});
      EXPECT_EQ(below, k == 1 ? "9e0" : "1e" + std::to_string(k)) << p - 1;
    }
  }
}

// Radix output shows the bit pattern without a sign, cut to the width of the type: an i8 of -1 is
// ff, not ffffffff.
TEST(IntegerRadix, TwosComplementOfTheOwnWidth) {
  EXPECT_EQ(format_with(&num::lower_hex_i8, i8(-1), {}), "ff");
  EXPECT_EQ(format_with(&num::lower_hex_i32, i32(-1), {.alternate = true}), "0xffffffff");
  EXPECT_EQ(format_with(&num::binary_i32, i32(-1), {}), std::string(32, '1'));
  EXPECT_EQ(format_with(&num::octal_i16, i16(-32768), {.alternate = true}), "0o100000");
  EXPECT_EQ(format_with(&num::binary_i128, I128{~0ull, ~0ull}, {}), std::string(128, '1'));
  // 128 bits are 42 groups of three and two bits left over, so the leading octal digit is 3.
  EXPECT_EQ(format_with(&num::octal_u128, U128{~0ull, ~0ull}, {}),
            "3" + std::string(42, '7'));
  EXPECT_EQ(format_with(&num::binary_u8, u8(5), {.alternate = true, .zero = true, .width = 8}),
            "0b000101");
  EXPECT_EQ(format_with(&num::debug_u8, u8(255), {}), "255");
}

TEST(IntegerDigits, FormatIntoEndsAtTheLastByteOfTheSharedBuffer) {
  char buf[num::FORMAT_INTO_BUF];
  // Checks the end position on each call and copies the text out, because the next call overwrites
  // the same buffer.
  auto text = [&](Str s) {
    EXPECT_EQ(s.ptr + s.len, buf + sizeof buf);
    return std::string(s.ptr, s.len);
  };
  EXPECT_EQ(text(num::i8_format_into(-128, buf)), "-128");
  EXPECT_EQ(text(num::u8_format_into(0, buf)), "0");
  EXPECT_EQ(text(num::i64_format_into(INT64_MIN, buf)), "-9223372036854775808");
  EXPECT_EQ(text(num::i128_format_into(I128{0, 1ull << 63}, buf)),
            "-170141183460469231731687303715884105728");
  EXPECT_EQ(text(num::u128_format_into(U128{~0ull, ~0ull}, buf)),
            "340282366920938463463374607431768211455");
  // A first quotient that is zero and groups with inner zeros.
  EXPECT_EQ(text(num::u128_format_into(U128{0, 1}, buf)), "18446744073709551616");
  // 10^38: both 16-digit groups are all zeros.
  EXPECT_EQ(text(num::u128_format_into(U128{0x098A224000000000ull, 0x4B3B4CA85A86C47Aull}, buf)),
            "1" + std::string(38, '0'));
  EXPECT_EQ(text(num::isize_format_into(7, buf)), "7");
}

TEST(IntegerDigits, PairTableAndTheWideRoutineInAnExactBuffer) {
  // Each number from 0 to 99 owns two characters at 2k and 2k + 1, with a leading zero below ten:
  // 7 is stored as '0', '7'.
  for (int k = 0; k < 100; ++k) {
    ASSERT_EQ(num::DEC_DIGITS_LUT[2 * k], '0' + k / 10);
    ASSERT_EQ(num::DEC_DIGITS_LUT[2 * k + 1], '0' + k % 10);
  }
  char buf[39];
  // Three digits in a size of 3 fill the buffer from its first byte, the tightest fit that works;
  // a fourth digit would panic.
  Str s = num::u128_fmt(U128{123, 0}, buf, 3);
  EXPECT_EQ(std::string(s.ptr, s.len), "123");
  EXPECT_EQ(s.ptr, buf);
}

TEST(FormattedParts, LengthWriteAndPadding) {
  using quon::core::num::fmt::Formatted;
  using quon::core::num::fmt::Part;
  // The text is 138 characters: the sign, 1.5, 130 zeros, 307 and x. Width 140 therefore leaves
  // two positions to pad.
  Part parts[] = {Part::copy("1.5"_s), Part::zero(130), Part::number(307), Part::copy("x"_s)};
  Formatted v{"-"_s, quon::Slice<const Part>{parts, 4}};
  std::string want = "-1.5" + std::string(130, '0') + "307x";
  EXPECT_EQ(v.len(), want.size());
  char out[200];
  quon::Option<usize> n = v.write(out, sizeof out);
  ASSERT_TRUE(n.is_some());
  EXPECT_EQ(std::string(out, *n), want);
  // One byte too few gives none instead of a shortened text.
  EXPECT_TRUE(v.write(out, want.size() - 1).is_none());

  RecordingSink sink;
  Formatter f(sink.ref(), Opts{.fill = '*', .align = Alignment::Center, .width = 140}.options());
  ASSERT_EQ(f.pad_formatted_parts(&v), Result::Ok);
  EXPECT_EQ(sink.out, "*" + want + "*");
  // Zeros come in blocks of 64 from one constant, then the rest.
  EXPECT_EQ(sink.calls[3].text.size(), 64u);
  // Call 0 is the left fill, 1 the sign, 2 the text 1.5, and 3 and 4 are full blocks, leaving 130
  // - 128 = 2 zeros for call 5.
  EXPECT_EQ(sink.calls[5].text.size(), 2u);

  RecordingSink z;
  // The zero flag overrides the star fill and the left alignment: both padding positions become
  // zeros between the sign and the first part. The flag word must be back to its old value
  // afterwards.
  Formatter g(z.ref(), Opts{.fill = '*', .align = Alignment::Left, .zero = true, .width = 140}.options());
  u32 flags_before = g.options.flags;
  ASSERT_EQ(g.pad_formatted_parts(&v), Result::Ok);
  EXPECT_EQ(z.out, "-00" + want.substr(1));
  EXPECT_EQ(g.options.flags, flags_before);
}

// A sink over a fixed array: formatting through it must not touch the allocator.
struct ArraySink {
  char buf[256];
  usize len = 0;
  Result write_str(Str s) {
    // Bytes past the end are dropped and Ok is still returned. The longest output here stays below
    // 256: three digits centred in 60 positions with a four-byte fill take 231 bytes.
    for (usize i = 0; i < s.len && len < sizeof buf; ++i) buf[len++] = s.ptr[i];
    return Result::Ok;
  }
};

TEST(IntegerFormat, NoPathAllocates) {
  const FormatFn fns[] = {num::display_u8,    num::display_i128,   num::debug_u64,
                          num::lower_hex_i16, num::upper_hex_u128, num::octal_i64,
                          num::binary_i128,   num::lower_exp_u128, num::upper_exp_i32,
                          num::lower_exp_i64, num::display_u64,    num::display_isize};
  // Large and aligned enough for each type in the list. The repeated byte has its top bit set, so
  // the signed types see negative values and the sign path runs too.
  alignas(8) unsigned char value[16];
  std::memset(value, 0xA7, sizeof value);
  const Opts options[] = {{},
                          {.fill = 0x1F600, .align = Alignment::Center, .width = 60},
                          {.plus = true, .alternate = true, .zero = true, .width = 50},
                          {.width = 80, .precision = 60}};
  ArraySink sink;
  quon_test::MallocSpy spy;
  for (FormatFn fn : fns)
    for (const Opts& o : options) {
      Formatter f(as_write(sink), o.options());
      // Each case starts empty, so the length check proves that this call wrote something.
      sink.len = 0;
      ASSERT_EQ(fn(value, &f), Result::Ok);
      ASSERT_GT(sink.len, 0u);
    }
  char buf[num::FORMAT_INTO_BUF];
  num::u128_format_into(U128{~0ull, ~0ull}, buf);
  EXPECT_EQ(spy.count(), 0u);
}

TEST(IntegerFormat, ThroughRecordsAsCompiledCodeBuildsThem) {
  using quon::core::fmt::format_args::arg;
  using quon::core::fmt::format_args::Args;
  // The record refers to these variables by address, so they must live until write has run.
  u32 v = 255;
  i8 m = -1;
  U128 big{0, 1};
  i64 e = -123456;
  // The binary text of -1 is ten characters with its prefix, so width 6 adds nothing. The plus
  // flag does not change a negative number. The 20 digits of 2^64 centred in 42 leave 11 spaces on
  // each side.
  Args<"{:x?} {:#X?} {:?} {:#06b} {:+.2e} {:>8o}|{:^42}|"> rec{
      arg(&v, num::debug_u32),     arg(&v, num::debug_u32),       arg(&m, num::debug_i8),
      arg(&m, num::binary_i8),     arg(&e, num::lower_exp_i64), arg(&v, num::octal_u32),
      arg(&big, num::display_u128)};
  RecordingSink sink;
  ASSERT_EQ(write(sink.ref(), rec.get()), Result::Ok);
  EXPECT_EQ(sink.out, "ff 0xFF -1 0b11111111 -1.23e5      377|           18446744073709551616           |");
}

}  // namespace
