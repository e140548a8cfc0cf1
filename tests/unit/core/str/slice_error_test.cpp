/*
 * Compares the panic text of core::str::slice with exact strings for bad byte ranges, and checks
 * that good ranges return a view. Each failing call goes through slice_panic, which runs a single
 * slice under its own PanicCapture and hands back the text. The cases cover an index past the end,
 * reversed bounds and an index inside a multi-byte character, then the cut applied when the quoted
 * string is long.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/str.h"
#include "core/str/traits.h"
#include "support/panic_capture.h"

using namespace quon::test::panic_names;

namespace {

std::string slice_panic(Str s, usize begin, usize end) {
  test::PanicCapture cap;
  return cap.caught_text([&] { core::str::slice(s, begin, end, QUON_HERE); });
}

TEST(StrSlicing, PanicMessages) {
  // The é fills bytes 1 and 2, so the string is 6 bytes long and index 2 is the one offset inside
  // a character. When both ends are out of bounds, as in {7, 8}, the message names begin.
  Str hello = "h\xC3\xA9llo"_s;  // héllo
  struct Row {
    usize begin, end;
    const char* message;
  };
  const Row rows[] = {
      {0, 9, "byte index 9 is out of bounds of `h\xC3\xA9llo`"},
      {7, 8, "byte index 7 is out of bounds of `h\xC3\xA9llo`"},
      {3, 1, "begin <= end (3 <= 1) when slicing `h\xC3\xA9llo`"},
      {0, 2, "byte index 2 is not a char boundary; it is inside '\xC3\xA9' (bytes 1..3) of `h\xC3\xA9llo`"},
      {2, 4, "byte index 2 is not a char boundary; it is inside '\xC3\xA9' (bytes 1..3) of `h\xC3\xA9llo`"},
  };
  for (const Row& r : rows) EXPECT_EQ(slice_panic(hello, r.begin, r.end), r.message);
  // The character is shown in Debug form: a non-printable one as its Unicode escape.
  EXPECT_EQ(slice_panic("\xE2\x80\x8B"_s, 1, 3),  // U+200B, not printable
            "byte index 1 is not a char boundary; it is inside '\\u{200b}' (bytes 0..3) of `\xE2\x80\x8B`");
  test::PanicCapture cap;
  EXPECT_EQ(cap.caught_text([] { core::str::traits::str_index_overflow_fail(QUON_HERE); }),
            "attempted to index str up to maximum usize");
}

TEST(StrSlicing, LongStringsAreCutAtACharacterBoundaryAt256Bytes) {
  std::string ascii(300, 'a');
  std::string msg = slice_panic(Str{ascii.data(), ascii.size()}, 0, 400);
  EXPECT_EQ(msg, "byte index 400 is out of bounds of `" + std::string(256, 'a') + "`[...]");
  // A two-byte character straddling byte 256 is left out whole.
  std::string mixed = std::string(255, 'a') + "\xC3\xA9" + std::string(10, 'b');
  // The é sits at bytes 255 and 256, so the cut moves back from 256 to 255.
  msg = slice_panic(Str{mixed.data(), mixed.size()}, 0, 500);
  EXPECT_EQ(msg, "byte index 500 is out of bounds of `" + std::string(255, 'a') + "`[...]");
  // Exactly 256 bytes: shown whole, no ellipsis.
  std::string exact(256, 'c');
  EXPECT_EQ(slice_panic(Str{exact.data(), exact.size()}, 5, 2),
            "begin <= end (5 <= 2) when slicing `" + exact + "`");
}

TEST(StrSlicing, ValidRangesSliceWithoutPanicking) {
  Str s = core::str::slice("h\xC3\xA9llo"_s, 1, 3, QUON_HERE);
  EXPECT_EQ(std::string(s.ptr, s.len), "\xC3\xA9");
  // An empty range at the very end is valid, because an index equal to the length counts as a
  // boundary.
  EXPECT_EQ(core::str::slice("abc"_s, 3, 3, QUON_HERE).len, 0u);
}

}  // namespace
