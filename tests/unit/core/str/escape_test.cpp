/*
 * Checks the escaped text of single characters, single bytes, strings and byte strings against
 * literal expectations. Escapers are iterators that also have a formatting function, so a result
 * can be read in two ways: show formats the whole value into a string, and drain pulls it out item
 * by item and encodes each item as UTF-8. Several tests use both, which ties the iterator and the
 * formatter to the same text. The byte string tests compare two debug formats that differ in the
 * case of their hex digits.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <string>
#include <vector>

#include "core/ascii.h"
#include "core/bstr.h"
#include "core/char.h"
#include "core/char/methods.h"
#include "core/str/iter.h"
#include "core/str/lossy.h"
#include "core/slice/ascii.h"

using namespace quon;
namespace methods = core::char_::methods;

namespace {

// The value reaches fn as an untyped pointer, so T has to be the very type that fn reads; a
// mismatch would still compile.
template <class T>
std::string show(core::fmt::Result (*fn)(const void*, core::fmt::Formatter*), const T& v) {
  return quon_test::format_with(fn, v, quon_test::Opts{});
}

// Takes the escaper by value and runs it until next returns None, leaving a caller's copy where it
// was.
template <class E>
std::string drain(E e) {
  std::string out;
  while (Option<u32> c = e.next()) {
    // Four bytes is the longest UTF-8 encoding of one character, and the encoder returns how many
    // it wrote.
    u8 buf[4];
    out.append(reinterpret_cast<char*>(buf), methods::encode_utf8_raw_unchecked(*c, buf));
  }
  return out;
}

// Borrows the vector's bytes, so the vector must outlive the slice and must not reallocate while
// it is in use.
Slice<const u8> view(const std::vector<u8>& v) { return Slice<const u8>{v.data(), v.size()}; }

TEST(CharEscape, UnicodeDefaultAndDebugForms) {
  struct Row {
    u32 c;
    const char* unicode;
    const char* def;
    const char* debug;  // all three options on
  };
  const Row rows[] = {
      {0x00, "\\u{0}", "\\u{0}", "\\0"},
      {'\t', "\\u{9}", "\\t", "\\t"},
      {'\n', "\\u{a}", "\\n", "\\n"},
      {'\'', "\\u{27}", "\\'", "\\'"},
      {'"', "\\u{22}", "\\\"", "\\\""},
      {'\\', "\\u{5c}", "\\\\", "\\\\"},
      {'a', "\\u{61}", "a", "a"},
      {0x7F, "\\u{7f}", "\\u{7f}", "\\u{7f}"},
      {0xE9, "\\u{e9}", "\\u{e9}", "\xC3\xA9"},           // printable: shown as it is
      {0x0301, "\\u{301}", "\\u{301}", "\\u{301}"},       // grapheme extender
      {0x00AD, "\\u{ad}", "\\u{ad}", "\\u{ad}"},          // soft hyphen: not printable
      {0x10FFFF, "\\u{10ffff}", "\\u{10ffff}", "\\u{10ffff}"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(drain(methods::escape_unicode(r.c)), r.unicode) << r.c;
    EXPECT_EQ(show(core::char_::display_escape_unicode, methods::escape_unicode(r.c)), r.unicode);
    EXPECT_EQ(show(core::char_::display_escape_default, methods::escape_default(r.c)), r.def);
    EXPECT_EQ(show(core::char_::display_escape_debug, methods::escape_debug(r.c)), r.debug);
    EXPECT_EQ(drain(methods::escape_debug(r.c)), r.debug);
  }
  // The options: quotes stay when not asked for; a combining mark stays unless asked.
  methods::EscapeDebugExtArgs none{false, false, false};
  // With every option off, quotes and the combining mark U+0301 come back unchanged, the mark as
  // its two bytes CC 81.
  EXPECT_EQ(drain(methods::escape_debug_ext('\'', none)), "'");
  EXPECT_EQ(drain(methods::escape_debug_ext('"', none)), "\"");
  EXPECT_EQ(drain(methods::escape_debug_ext(0x0301, none)), "\xCC\x81");
}

TEST(ByteEscape, TableDrivenForms) {
  int escaped_hex = 0;
  for (int b = 0; b < 256; ++b) {
    std::string e = show(core::ascii::display_escape_default, core::ascii::escape_default(u8(b)));
    // A four-character result is the \xNN form; printable bytes give one character, and short
    // escapes such as \t give two.
    if (e.size() == 4) ++escaped_hex;
  }
  // 29 controls (32 less tab, line feed and carriage return), plus 0x7F, plus the 128 high bytes
  // make 158.
  EXPECT_EQ(escaped_hex, 158);  // the other controls, 0x7F and 0x80..0xFF
  EXPECT_EQ(drain(core::ascii::escape_default('\t')), "\\t");
  EXPECT_EQ(drain(core::ascii::escape_default('"')), "\\\"");
  EXPECT_EQ(drain(core::ascii::escape_default(0x00)), "\\x00");
  EXPECT_EQ(drain(core::ascii::escape_default(0xAB)), "\\xab");
  EXPECT_EQ(drain(core::ascii::escape_default('z')), "z");
  std::vector<u8> v = {'a', 0, '\\', 0xFF, 'b', 'c'};
  EXPECT_EQ(show(core::slice::ascii::display_escape_ascii, core::slice::ascii::escape_ascii(view(v))),
            "a\\x00\\\\\\xffbc");
}

TEST(StrEscape, OnlyTheFirstCharacterEscapesGraphemeExtenders) {
  // The literal is split after \x81 because the following a is a hex digit and would otherwise be
  // read as part of the escape.
  Str s = "\xCC\x81" "a\xCC\x81\n'\""_s;  // U+0301, a, U+0301, LF, quotes
  EXPECT_EQ(show(core::str::iter::display_escape_debug, core::str::iter::escape_debug(s)),
            "\\u{301}a\xCC\x81\\n\\'\\\"");
  EXPECT_EQ(show(core::str::iter::display_escape_default, core::str::iter::escape_default("\xC3\xA9\t"_s)),
            "\\u{e9}\\t");
  EXPECT_EQ(show(core::str::iter::display_escape_unicode, core::str::iter::escape_unicode("ab"_s)),
            "\\u{61}\\u{62}");
}

TEST(BytesDebug, LossyUsesUpperCaseAndByteStringLowerCase) {
  std::vector<u8> v = {0x61, 0x27, 0xFF};
  core::str::lossy::Debug d{view(v)};
  EXPECT_EQ(show(core::str::lossy::debug_lossy, d), "\"a\\'\\xFF\"");
  std::vector<u8> w = {0x61, 0x00, 0x7F, 0xFF};
  core::bstr::ByteStr b{view(w)};
  EXPECT_EQ(show(core::bstr::debug_byte_str, b), "\"a\\0\\x7f\\xff\"");
  // Valid non-ASCII text stands for itself in both; an invalid run is escaped byte by byte.
  std::vector<u8> x = {0xC3, 0xA9, '\n', 0xE2, 0x82, '"'};
  // E2 82 starts a three-byte sequence that the quote cuts short, so both bytes are escaped, while
  // the complete C3 A9 before it is kept.
  EXPECT_EQ(show(core::str::lossy::debug_lossy, core::str::lossy::Debug{view(x)}),
            "\"\xC3\xA9\\n\\xE2\\x82\\\"\"");
  EXPECT_EQ(show(core::bstr::debug_byte_str, core::bstr::ByteStr{view(x)}),
            "\"\xC3\xA9\\n\\xe2\\x82\\\"\"");
  core::str::lossy::Utf8Chunks chunks(view(v));
  EXPECT_EQ(show(core::str::lossy::debug_utf8_chunks, chunks), "Utf8Chunks { source: \"a\\'\\xFF\" }");
  EXPECT_EQ(quon_test::format_with(core::str::lossy::debug_utf8_chunks, chunks,
                                   quon_test::Opts{.alternate = true}),
            "Utf8Chunks {\n    source: \"a\\'\\xFF\",\n}");
}

}  // namespace
