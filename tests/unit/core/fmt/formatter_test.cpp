#include <gtest/gtest.h>

#include "core/fmt/num.h"
#include "support/test_sink.h"

using namespace quon_test;
namespace num = quon::core::fmt::num;

namespace {

struct PadCase {
  const char* text;
  Opts opts;
  const char* expected;
};

TEST(FormatterPad, WidthPrecisionFillAlignment) {
  const PadCase cases[] = {
      {"ab", {.width = 5}, "ab   "},
      {"ab", {.align = Alignment::Left, .width = 5}, "ab   "},
      {"ab", {.align = Alignment::Right, .width = 5}, "   ab"},
      {"ab", {.align = Alignment::Center, .width = 5}, " ab  "},
      {"ab", {.fill = '*', .align = Alignment::Center, .width = 6}, "**ab**"},
      {"h\xC3\xA9llo", {.precision = 2}, "h\xC3\xA9"},
      {"h\xC3\xA9llo", {.precision = 0}, ""},
      {"h\xC3\xA9llo", {.width = 3, .precision = 2}, "h\xC3\xA9 "},
      {"h\xC3\xA9llo", {.precision = 9}, "h\xC3\xA9llo"},
      // Width counts characters, not bytes; a longer text is never cut by the width.
      {"h\xC3\xA9llo", {.width = 6}, "h\xC3\xA9llo "},
      {"abcdefgh", {.width = 3}, "abcdefgh"},
      {"abc", {.width = 3}, "abc"},
      // Past the byte loop: 17 characters in 19 bytes.
      {"\xC3\xA9\xC3\xA9" "abcdefghijklmno", {.align = Alignment::Right, .width = 18},
       " \xC3\xA9\xC3\xA9" "abcdefghijklmno"},
      {"\xF0\x9F\x98\x80x", {.width = 4, .precision = 1}, "\xF0\x9F\x98\x80   "},
      {"", {.fill = '-', .width = 2}, "--"},
      // A fill of several bytes is still one position per character.
      {"ab", {.fill = 0xE9, .align = Alignment::Right, .width = 4}, "\xC3\xA9\xC3\xA9" "ab"},
      {"ab", {.minus = true, .width = 3}, "ab "},
  };
  for (const PadCase& c : cases) {
    Str s = Str::from_cstr(c.text);
    EXPECT_EQ(format_with(&display_str, s, c.opts), c.expected) << "text '" << c.text << "'";
  }
}

TEST(FormatterPad, NoOptionsIsOneWriteStrAndFillIsOneWriteCharEach) {
  RecordingSink plain;
  Formatter f(plain.ref());
  ASSERT_EQ(f.pad("h\xC3\xA9llo"_s), Result::Ok);
  ASSERT_EQ(plain.calls.size(), 1u);
  EXPECT_EQ(plain.calls[0].kind, 's');

  RecordingSink padded;
  Formatter g(padded.ref(), Opts{.fill = 0x1F600, .align = Alignment::Center, .width = 5}.options());
  ASSERT_EQ(g.pad("ab"_s), Result::Ok);
  std::string kinds;
  for (auto& c : padded.calls) kinds += c.kind;
  EXPECT_EQ(kinds, "cscc");
  EXPECT_EQ(padded.calls[0].ch, 0x1F600u);
}

TEST(FormatterPad, FailureStopsAtTheFailingWrite) {
  // Fill, text, fill: three writes.
  for (int fail_at = 0; fail_at < 3; ++fail_at) {
    RecordingSink sink;
    sink.fail_at = fail_at;
    Formatter f(sink.ref(), Opts{.align = Alignment::Center, .width = 4}.options());
    EXPECT_EQ(f.pad("ab"_s), Result::Err);
    EXPECT_EQ(sink.writes, fail_at + 1) << "nothing is written after the failure";
  }
}

// The precision walk trusts lead bytes; on a text cut inside a character (or holding a
// stray lead byte) it must stop at the end of the text, not at the end of the character.
TEST(FormatterPad, PrecisionWalkNeverLeavesTheText) {
  // Bytes after each text are readable and would show up if the walk overran.
  const char backing[] = "a\xE2\x82\xAC" "zzzz";
  struct {
    usize len;
    int precision;
    const char* expected;
  } cases[] = {
      {2, 5, "a\xE2"},           // three-byte character cut after its lead byte
      {3, 5, "a\xE2\x82"},       // ... after two of its bytes
      {2, 2, "a\xE2"},           // precision reached on the cut character itself
      {4, 2, "a\xE2\x82\xAC"},   // whole character: nothing to clamp
  };
  for (auto& c : cases) {
    Str s{backing, c.len};
    EXPECT_EQ(format_with(&display_str, s, {.precision = c.precision}), c.expected) << c.len;
    // With a width the cut character still counts as one position.
    EXPECT_EQ(format_with(&display_str, s, {.fill = '.', .width = 4, .precision = c.precision}),
              std::string(c.expected) + "..") << c.len;
  }
  const char stray[] = "\xF8" "bcd";  // lead byte of no valid length, 4 by the walk
  EXPECT_EQ(format_with(&display_str, Str{stray, 1}, {.precision = 3}), "\xF8");
}

TEST(FormatterPad, LargestWidthAndPrecision) {
  std::string wide = format_with(&display_str, "ab"_s, {.align = Alignment::Right, .width = 65535});
  ASSERT_EQ(wide.size(), 65535u);
  EXPECT_EQ(wide.substr(65533), "ab");
  EXPECT_EQ(wide.find_first_not_of(' '), 65533u);
  EXPECT_EQ(format_with(&display_str, "h\xC3\xA9llo"_s, {.width = 3, .precision = 65535}),
            "h\xC3\xA9llo");

  RecordingSink sink;
  Formatter f(sink.ref(), Opts{.plus = true, .zero = true, .width = 65535}.options());
  ASSERT_EQ(f.pad_integral(true, ""_s, "7"_s), Result::Ok);
  ASSERT_EQ(sink.out.size(), 65535u);
  EXPECT_EQ(sink.out.substr(0, 3), "+00");
  EXPECT_EQ(sink.out.back(), '7');
}

struct IntCase {
  bool nonneg;
  const char* prefix;
  const char* digits;
  Opts opts;
  const char* expected;
};

TEST(FormatterPadIntegral, SignPrefixAndPadding) {
  const IntCase cases[] = {
      {true, "", "7", {.plus = true, .zero = true, .width = 5}, "+0007"},
      {true, "0x", "ff", {.alternate = true, .zero = true, .width = 10}, "0x000000ff"},
      {false, "", "3", {.align = Alignment::Left, .width = 5}, "-3   "},
      {true, "", "12", {.align = Alignment::Center, .width = 6}, "  12  "},
      {true, "", "7", {.fill = '*', .align = Alignment::Left, .zero = true, .width = 5}, "00007"},
      {false, "", "7", {.fill = '*', .align = Alignment::Center, .zero = true, .width = 4}, "-007"},
      {true, "", "5", {.minus = true}, "5"},
      {true, "", "5", {.minus = true, .width = 2}, " 5"},
      // Default alignment is right; the prefix needs the alternate flag.
      {true, "0x", "ff", {.width = 5}, "   ff"},
      {true, "0x", "ff", {.alternate = true, .width = 5}, " 0xff"},
      {true, "0x", "ff", {.fill = '_', .plus = true, .alternate = true, .width = 7}, "__+0xff"},
      {false, "", "42", {}, "-42"},
      {true, "", "42", {.plus = true}, "+42"},
      // Sign and prefix count towards the width; never cut.
      {false, "", "1234", {.zero = true, .width = 5}, "-1234"},
      {false, "", "12345", {.zero = true, .width = 3}, "-12345"},
      // Precision means nothing to integers.
      {true, "", "12345", {.precision = 2}, "12345"},
  };
  for (const IntCase& c : cases) {
    RecordingSink sink;
    Formatter f(sink.ref(), c.opts.options());
    ASSERT_EQ(f.pad_integral(c.nonneg, Str::from_cstr(c.prefix), Str::from_cstr(c.digits)),
              Result::Ok);
    EXPECT_EQ(sink.out, c.expected) << "digits " << c.digits;
  }
}

TEST(FormatterPadIntegral, ZeroPaddingRestoresTheOptions) {
  RecordingSink sink;
  FormattingOptions o = Opts{.fill = '*', .align = Alignment::Left, .plus = true, .zero = true,
                             .width = 6}.options();
  Formatter f(sink.ref(), o);
  ASSERT_EQ(f.pad_integral(true, ""_s, "7"_s), Result::Ok);
  EXPECT_EQ(sink.out, "+00007");
  EXPECT_EQ(f.options.flags, o.flags);
  EXPECT_EQ(f.options.width, o.width);
  // Each zero is one write_char after the sign.
  ASSERT_EQ(sink.calls.size(), 6u);
  EXPECT_EQ(sink.calls[0].ch, u32('+'));
  EXPECT_EQ(sink.calls[4].ch, u32('0'));
  EXPECT_EQ(sink.calls[5].kind, 's');
}

TEST(FormatterPadIntegral, FailureAnywhereIsReported) {
  for (int fail_at = 0; fail_at < 5; ++fail_at) {
    RecordingSink sink;
    sink.fail_at = fail_at;
    Formatter f(sink.ref(), Opts{.plus = true, .alternate = true, .zero = true, .width = 6}.options());
    EXPECT_EQ(f.pad_integral(true, "0x"_s, "f"_s), Result::Err) << fail_at;
    EXPECT_EQ(sink.writes, fail_at + 1);
  }
}

TEST(FormatterQueries, ReadTheFlagWord) {
  Formatter d(WriteRef{nullptr, nullptr});
  EXPECT_EQ(d.fill(), u32(' '));
  EXPECT_TRUE(d.align().is_none());
  EXPECT_TRUE(d.width().is_none());
  EXPECT_TRUE(d.precision().is_none());

  Formatter f(WriteRef{nullptr, nullptr},
              Opts{.fill = 0x10FFFF, .align = Alignment::Center, .plus = true, .alternate = true,
                   .width = 0, .precision = 65535}.options());
  EXPECT_EQ(f.fill(), 0x10FFFFu);
  EXPECT_EQ(f.options.get_fill(), 0x10FFFFu);
  EXPECT_TRUE(f.sign_plus() && f.alternate());
  EXPECT_FALSE(f.sign_minus() || f.sign_aware_zero_pad() || f.debug_lower_hex());
  ASSERT_TRUE(f.align().is_some());
  EXPECT_EQ(*f.align(), Alignment::Center);
  EXPECT_EQ(f.width().unwrap_or(99), 0u);
  EXPECT_EQ(f.precision().unwrap_or(0), 65535u);

  // A width field without its flag bit is absent.
  Formatter g(WriteRef{nullptr, nullptr}, FormattingOptions{flags::DEFAULT, 7, 3});
  EXPECT_TRUE(g.width().is_none());
  RecordingSink sink;
  g.out = sink.ref();
  ASSERT_EQ(g.pad("ab"_s), Result::Ok);
  EXPECT_EQ(sink.out, "ab");
}

}  // namespace
