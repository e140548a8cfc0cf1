/*
 * Checks the conversions between characters, integers, strings and digits at the edges of their
 * ranges, together with the exact text of each error. The show helper runs an error's formatting
 * function on a value and returns what it wrote, optionally with a minimum width. Errors come
 * either from a failing call or, where they have no contents to fill in, from direct construction.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <string>

#include "core/char/convert.h"
#include "core/char/methods.h"
#include "core/str/parse.h"
#include "support/panic_capture.h"

using namespace quon;
namespace convert = core::char_::convert;

namespace {

// Any value type works as long as fn expects that type: fn takes an untyped pointer, so a
// mismatched pair would still compile. A width of -1 asks for no padding.
template <class T>
::std::string show(core::fmt::Result (*fn)(const void*, core::fmt::Formatter*), const T& v,
                 int width = -1) {
  quon_test::Opts o;
  o.width = width;
  return quon_test::format_with(fn, v, o);
}

TEST(CharConversions, RangesAndErrorTexts) {
  // The surrogates D800 to DFFF and everything above 10FFFF are refused; the neighbours D7FF and
  // 10FFFF are accepted.
  EXPECT_TRUE(convert::from_u32(0xD7FF).is_ok());
  EXPECT_TRUE(convert::from_u32(0xD800).is_err());
  EXPECT_TRUE(convert::from_u32(0xDFFF).is_err());
  EXPECT_TRUE(convert::from_u32(0x10FFFF).is_ok());
  EXPECT_TRUE(convert::from_u32(0x110000).is_err());
  EXPECT_EQ(convert::to_u8(0xFF).value(), 0xFF);
  EXPECT_TRUE(convert::to_u8(0x100).is_err());
  // Two bytes but one character, so the check for "too many" must count characters.
  EXPECT_EQ(convert::from_str("\xC3\xA9"_s).value(), 0xE9u);
  EXPECT_EQ(show(convert::display_parse_char_error, convert::from_str(""_s).err()),
            "cannot parse char from empty string");
  EXPECT_EQ(show(convert::display_parse_char_error, convert::from_str("ab"_s).err()),
            "too many characters in string");
  // The message has 41 characters, so width 44 adds three spaces after it.
  EXPECT_EQ(show(convert::display_char_try_from_error, convert::CharTryFromError{}, 44),
            "converted integer out of range for `char`   ");  // padded
  EXPECT_EQ(show(convert::display_try_from_char_error, convert::TryFromCharError{}),
            "unicode code point out of range");
  EXPECT_TRUE(core::str::parse::parse_bool("true"_s).value());
  EXPECT_FALSE(core::str::parse::parse_bool("false"_s).value());
  // The match is case-sensitive: just the lowercase words are accepted.
  EXPECT_TRUE(core::str::parse::parse_bool("True"_s).is_err());
  EXPECT_EQ(show(core::str::parse::display_parse_bool_error, core::str::parse::ParseBoolError{}),
            "provided string was not `true` or `false`");
}

TEST(CharToDigit, RadixRulesAndThePanic) {
  namespace m = core::char_::methods;
  struct Row {
    u32 c, radix;
    int want;  // -1: not a digit
  };
  // Letters of either case count from 10, so 'z' and 'Z' are 10 + 25 = 35. The characters '/',
  // ':', '@' and '[' sit right beside the ranges 0-9 and A-Z, where an off-by-one comparison would
  // let them in.
  const Row rows[] = {{'7', 8, 7}, {'8', 8, -1}, {'9', 10, 9}, {'a', 10, -1}, {'a', 16, 10},
                      {'F', 16, 15}, {'g', 16, -1}, {'z', 36, 35}, {'Z', 36, 35}, {'/', 36, -1},
                      {':', 36, -1}, {'@', 36, -1}, {'[', 36, -1}, {0xE9, 36, -1}, {'1', 2, 1}};
  for (const Row& r : rows) {
    Option<u32> d = m::to_digit(r.c, r.radix, QUON_HERE);
    // A missing digit becomes -1, a value no digit can have, so one comparison covers both
    // outcomes.
    EXPECT_EQ(d.is_some() ? int(*d) : -1, r.want) << r.c << " radix " << r.radix;
  }
  quon::test::PanicCapture cap;
  // The nearest values outside 2 to 36, plus zero. '1' is a digit in every permitted radix, so the
  // panic can only come from the radix.
  for (u32 radix : {0u, 1u, 37u})
    EXPECT_EQ(cap.caught_text([&] { (void)m::to_digit('1', radix, QUON_HERE); }),
              "to_digit: invalid radix -- radix must be in the range 2 to 36 inclusive");
}

}  // namespace
