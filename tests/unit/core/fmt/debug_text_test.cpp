#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <random>
#include <string>
#include <vector>

#include "core/char/methods.h"

using namespace quon_test;
namespace methods = quon::core::char_::methods;

namespace {

// Returns everything the sink holds, so callers that pass their own sink pass a fresh one. The
// length travels with the pointer, which lets text with a NUL inside go through whole.
std::string debug_of(const std::string& text, Opts o = {}, RecordingSink* out = nullptr) {
  RecordingSink local;
  RecordingSink& sink = out ? *out : local;
  Formatter f(sink.ref(), o.options());
  Str s{text.data(), text.size()};
  EXPECT_EQ(debug_str(&s, &f), Result::Ok);
  return sink.out;
}

std::string debug_of_char(u32 c, Opts o = {}) { return format_with(debug_char, c, o); }

std::string utf8(u32 c) {
  // Four bytes is the longest UTF-8 form, and the encoder's return value becomes the string
  // length.
  u8 buf[4];
  return std::string(reinterpret_cast<char*>(buf), methods::encode_utf8_raw_unchecked(c, buf));
}

TEST(DebugText, StringAndCharacterEscapes) {
  struct Row {
    std::string text;
    const char* debug;
  };
  const Row strings[] = {
      {"", "\"\""},
      {"a\"b\\\t\n", "\"a\\\"b\\\\\\t\\n\""},
      {"'", "\"'\""},                                     // a string leaves ' alone
      {std::string("\r\0z", 3), "\"\\r\\0z\""},
      {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},     // printable non-ASCII copied
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},       // four-byte printable
      {"\xCC\x81", "\"\\u{301}\""},                       // lone combining accent
      {"e\xCC\x81", "\"e\\u{301}\""},                     // escaped after a base character too
      {"\xC2\xAD-\xE2\x80\x8B", "\"\\u{ad}-\\u{200b}\""},  // format characters
      {"\xF4\x8F\xBF\xBF", "\"\\u{10ffff}\""},
  };
  for (const Row& r : strings) EXPECT_EQ(debug_of(r.text), r.debug) << r.debug;
  struct CharRow {
    u32 c;
    const char* debug;
  };
  const CharRow chars[] = {
      {'a', "'a'"},         {'\'', "'\\''"},        {'"', "'\"'"},
      {'\\', "'\\\\'"},     {0, "'\\0'"},           {'\n', "'\\n'"},
      {0x7F, "'\\u{7f}'"},  {0x301, "'\\u{301}'"},  {0xE9, "'\xC3\xA9'"},
      {0x10FFFF, "'\\u{10ffff}'"},
  };
  for (const CharRow& r : chars) EXPECT_EQ(debug_of_char(r.c), r.debug) << r.c;
}

TEST(DebugText, OptionsDoNotPad) {
  // If honoured, width 10 would add fill and precision 1 would cut the text; both results must
  // keep their natural length.
  const Opts wide{.fill = '*', .align = Alignment::Right, .alternate = true, .width = 10,
                  .precision = 1};
  EXPECT_EQ(debug_of("ab", wide), "\"ab\"");
  EXPECT_EQ(debug_of_char('x', wide), "'x'");
}

TEST(DebugText, RunsWithoutEscapesAreOneWrite) {
  RecordingSink sink;
  debug_of("h\xC3\xA9llo, w\xC3\xB6rld and more than sixteen bytes", {}, &sink);
  // Opening quote, one run, closing quote: the two-byte letters must not split the run.
  ASSERT_EQ(sink.calls.size(), 3u);
  EXPECT_EQ(sink.calls[1].text, "h\xC3\xA9llo, w\xC3\xB6rld and more than sixteen bytes");

  RecordingSink escaped;
  debug_of("abc\n\tdef", {}, &escaped);
  std::vector<std::string> texts;
  for (const auto& c : escaped.calls) texts.push_back(c.text);
  // Neighbouring escapes stay separate writes; plain runs on either side are each merged into one.
  EXPECT_EQ(texts, (std::vector<std::string>{"\"", "abc", "\\n", "\\t", "def", "\""}));
}

TEST(DebugText, SinkFailingAtEachWriteStopsThere) {
  const std::string text = "abc\ndef";  // writes: " abc \n def "
  RecordingSink all;
  debug_of(text, {}, &all);
  ASSERT_EQ(all.writes, 5);
  for (int k = 0; k < all.writes; ++k) {
    RecordingSink sink;
    // The index counts from zero and the failed attempt is counted too. With k = 2 the quote and
    // abc are accepted, the newline escape fails, writes is 3 and out holds just the quote and
    // abc.
    sink.fail_at = k;
    Formatter f(sink.ref());
    Str s{text.data(), text.size()};
    EXPECT_EQ(debug_str(&s, &f), Result::Err) << k;
    EXPECT_EQ(sink.writes, k + 1) << "wrote on after the failure at " << k;
    std::string prefix;
    for (int i = 0; i < k; ++i) prefix += all.calls[i].text;
    EXPECT_EQ(sink.out, prefix);
  }
  // An escaped character also goes out in pieces: each of the indexes 0 to 2 has to be reached for
  // Err to come back.
  for (int k = 0; k < 3; ++k) {
    RecordingSink sink;
    sink.fail_at = k;
    Formatter f(sink.ref());
    u32 c = '\n';
    EXPECT_EQ(debug_char(&c, &f), Result::Err) << k;
    EXPECT_EQ(sink.writes, k + 1);
  }
}

// Every character alone (the short-text path) and inside ASCII of varying lengths (the
// vector blocks, the last overlapping window, both sides of a block boundary), against its
// own escape: the table of characters that stand for themselves agrees with the escape
// rules at every code point.
TEST(DebugText, EveryCharacterAsItsEscapeHasIt) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (u32 c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    auto e = methods::escape_debug_ext(c, methods::EscapeDebugExtArgs{true, false, true});
    std::string escaped;
    while (Option<u32> x = e.next()) escaped += utf8(*x);
    const std::string alone = "\"" + escaped + "\"";
    std::string got = debug_of(utf8(c));
    if (got != alone) FAIL() << std::hex << "U+" << c << " alone: " << got;
    usize before = 1 + c % 37, after = (c >> 6) % 23;
    got = debug_of(letters.substr(0, before) + utf8(c) + letters.substr(0, after));
    if (got != "\"" + letters.substr(0, before) + escaped + letters.substr(0, after) + "\"")
      FAIL() << std::hex << "U+" << c << " after " << std::dec << before << " bytes: " << got;
  }
}

// Random texts with escapes at every offset around the sixteen-byte scan steps, against
// a character-by-character rendering; the number of writes shows the runs were merged.
TEST(DebugText, MatchesPerCharacterRendering) {
  const u32 alphabet[] = {'a', 'Z', ' ', '~', '"', '\\', '\'', '\n', 0, 0x1F, 0x7F,
                          0xE9, 0x20AC, 0x1F600, 0x301, 0xAD, 0x85, 0x10FFFF};
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    usize len = rng() % 70;
    std::string text, expected = "\"";
    // Starts at two for the opening and closing quotes.
    int writes = 2;
    bool in_run = false;
    for (usize i = 0; i < len; ++i) {
      // Mostly plain letters, so runs of every length occur.
      u32 c = rng() % 4 ? u32('a' + rng() % 26) : alphabet[rng() % std::size(alphabet)];
      text += utf8(c);
      // These flags have to agree with what debug_str does in the table above: combining accents
      // and double quotes are escaped, single quotes are not.
      auto e = methods::escape_debug_ext(c, methods::EscapeDebugExtArgs{true, false, true});
      if (e.inner().is_literal_char()) {
        expected += utf8(c);
        // Just the first literal of a run costs a write. For a, b, newline, c the count is 2 + 1 +
        // 1 + 1 = 5.
        if (!in_run) ++writes;
        in_run = true;
      } else {
        while (Option<u32> x = e.next()) expected += utf8(*x);
        // An escape is one write however many characters it expands to, and it ends the current
        // run.
        ++writes;
        in_run = false;
      }
    }
    expected += "\"";
    RecordingSink sink;
    ASSERT_EQ(debug_of(text, {}, &sink), expected);
    ASSERT_EQ(sink.writes, writes) << expected;
  }
}

}  // namespace
