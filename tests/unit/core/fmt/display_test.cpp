/*
 * Checks the display text of characters, booleans and the formatting error, with and without
 * width, fill, alignment and precision. Most cases go through format_with and compare the finished
 * text; the first one drives a Formatter by hand to see which kind of call reaches the sink.
 */
#include <gtest/gtest.h>

#include "support/test_sink.h"

using namespace quon_test;

namespace {

TEST(CharDisplay, WriteCharWithoutOptionsPadOtherwise) {
  u32 e = 0xE9;
  RecordingSink sink;
  Formatter f(sink.ref());
  ASSERT_EQ(display_char(&e, &f), Result::Ok);
  ASSERT_EQ(sink.calls.size(), 1u);
  // Without options the sink receives the code point itself as a character call, not encoded text.
  EXPECT_EQ(sink.calls[0].kind, 'c');
  EXPECT_EQ(sink.calls[0].ch, 0xE9u);

  // Width counts characters, not bytes: the two-byte letter fills one column of three, and the two
  // spaces go to its right by default.
  EXPECT_EQ(format_with(&display_char, e, {.width = 3}), "\xC3\xA9  ");
  EXPECT_EQ(format_with(&display_char, e, {.fill = '-', .align = Alignment::Center, .width = 3}),
            "-\xC3\xA9-");
  EXPECT_EQ(format_with(&display_char, u32(0x1F600), {.align = Alignment::Right, .width = 2}),
            " \xF0\x9F\x98\x80");
  // Precision limits the number of characters, so zero removes the whole character and never
  // leaves half an encoding.
  EXPECT_EQ(format_with(&display_char, e, {.precision = 0}), "");
  EXPECT_EQ(format_with(&display_char, e, {.precision = 1}), "\xC3\xA9");
  EXPECT_EQ(format_with(&display_char, u32('x'), {.plus = true}), "x");
}

TEST(CharDisplay, EncodesEveryLengthBoundary) {
  struct {
    u32 c;
    const char* utf8;
  } cases[] = {{0x0, "\0"},          {0x7F, "\x7F"},
               {0x80, "\xC2\x80"},   {0x7FF, "\xDF\xBF"},
               {0x800, "\xE0\xA0\x80"}, {0xFFFD, "\xEF\xBF\xBD"},
               {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"},
               {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (auto& c : cases) {
    // As a C string the expected text for code point 0 would end before its first byte, so that
    // one-byte string is built by length.
    std::string want = c.c == 0 ? std::string(1, '\0') : std::string(c.utf8);
    // Through pad (width set), so the text goes through the shared encoder.
    EXPECT_EQ(format_with(&display_char, c.c, {.width = 1}), want) << std::hex << c.c;
    EXPECT_EQ(core::char_::methods::len_utf8(c.c), want.size());
  }
}

TEST(BasicDisplay, BoolAndError) {
  EXPECT_EQ(format_with(&display_bool, true, {}), "true");
  EXPECT_EQ(format_with(&display_bool, false, {.align = Alignment::Right, .width = 7}), "  false");
  // Precision cuts booleans like any other text.
  EXPECT_EQ(format_with(&display_bool, true, {.precision = 2}), "tr");
  Error e;
  EXPECT_EQ(format_with(&display_error, e, {}), "an error occurred when formatting an argument");
  EXPECT_EQ(format_with(&display_error, e, {.precision = 8}), "an error");
  // Debug ignores the options.
  EXPECT_EQ(format_with(&debug_error, e, {.width = 9}), "Error");
}

}  // namespace
