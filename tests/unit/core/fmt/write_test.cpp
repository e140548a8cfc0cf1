/*
 * Runs `write` against recording sinks and checks both the joined text and, where it matters, the
 * sequence of sink calls. A test lays out arrays of pieces, arguments and sometimes specs, wraps
 * them in an Arguments record and passes that with a sink reference; each piece is written before
 * the argument of the same index, and a piece left over comes last. Formatting functions stand in
 * as arguments to count calls or to change the shared options. The last tests go through the sink
 * tables directly and query a record without writing it.
 */
#include <gtest/gtest.h>

#include "core/fmt/num.h"
#include "support/test_sink.h"

using namespace quon_test;
namespace num = quon::core::fmt::num;

namespace {

// Keeps counting across writes, so a test has to zero it before each run it wants to measure.
int g_calls = 0;
Result counting_display(const void* v, Formatter* f) {
  ++g_calls;
  return num::display_u32(v, f);
}

// Leaves its mark on the shared options: the next placeholder without specs sees it.
Result set_plus_and_width(const void*, Formatter* f) {
  f->options.flags |= flags::SIGN_PLUS | flags::WIDTH;
  f->options.width = 4;
  return Result::Ok;
}

// Gives one letter per recorded call: 's' for a string with text, '0' for an empty string, 'c' for
// the other kind. The '0' is needed because an empty write leaves no trace in `out`.
std::string kinds(const RecordingSink& s) {
  std::string k;
  for (auto& c : s.calls) k += c.kind == 's' ? (c.text.empty() ? '0' : 's') : 'c';
  return k;
}

TEST(Write, EmptyPiecesBeforeArgumentsAreSkippedButTheTrailingOneIsWritten) {
  u32 a = 1, b = 22;
  // Pieces 0 and 1 each stand before an argument and piece 2 is left over, so one '0' is expected
  // rather than three.
  const Str pieces[] = {""_s, ""_s, ""_s};
  const FormatArgument args[] = {FormatArgument::from_value(&a, &num::display_u32),
                                 FormatArgument::from_value(&b, &num::display_u32)};
  Arguments r = Arguments::new_v1(pieces, args);
  RecordingSink sink;
  ASSERT_EQ(write(sink.ref(), &r), Result::Ok);
  EXPECT_EQ(sink.out, "122");
  EXPECT_EQ(kinds(sink), "ss0");  // two digit strings, then one zero-length write
}

TEST(Write, PiecesAndArgumentsInOrder) {
  u32 x = 7;
  Str name = "q"_s;
  const Str pieces[] = {"x="_s, ", name="_s};
  const FormatArgument args[] = {FormatArgument::from_value(&x, &num::display_u32),
                                 FormatArgument::from_value(&name, &display_str)};
  Arguments r = Arguments::new_v1(pieces, args);
  RecordingSink sink;
  ASSERT_EQ(write(sink.ref(), &r), Result::Ok);
  EXPECT_EQ(sink.out, "x=7, name=q");
  EXPECT_EQ(kinds(sink), "ssss");  // no trailing piece: nothing after the last argument

  const Str one[] = {"literal only"_s};
  Arguments lit = Arguments::new_const(one);
  RecordingSink s2;
  ASSERT_EQ(write(s2.ref(), &lit), Result::Ok);
  EXPECT_EQ(kinds(s2), "s");
}

TEST(Write, OptionsAreSetOnceWithoutSpecs) {
  i32 v = 5;
  // The first argument prints nothing and only changes the options, so the output starts with "|".
  // The second then prints 5 with a sign, padded to width 4: two spaces and "+5".
  const Str pieces[] = {""_s, "|"_s};
  const FormatArgument args[] = {FormatArgument::from_value(&v, &set_plus_and_width),
                                 FormatArgument::from_value(&v, &num::display_i32)};
  Arguments r = Arguments::new_v1(pieces, args);
  RecordingSink sink;
  ASSERT_EQ(write(sink.ref(), &r), Result::Ok);
  EXPECT_EQ(sink.out, "|  +5");
}

// Takes width before precision, while ArgumentSpec is initialised with precision first. Only the
// flag word of `o` is used; the numbers come from the two counts, and callers set `.width` or
// `.precision` to 0 in `o` where they pass a count that is not implied.
ArgumentSpec spec(u32 position, const Opts& o, CountSpec width, CountSpec precision) {
  return ArgumentSpec{precision, width, position, o.flag_word()};
}
constexpr CountSpec lit(u16 n) { return CountSpec{CountTag::Is, n, 0}; }
// `i` is an index into the argument array, where the entry must be a count and not a value.
constexpr CountSpec param(u32 i) { return CountSpec{CountTag::Param, 0, i}; }
constexpr CountSpec implied() { return CountSpec{CountTag::Implied, 0, 0}; }

TEST(Write, SpecsReplaceAllOptionsAndCountsComeFromArguments) {
  // The second character takes two bytes, which tells characters from bytes: precision 2 keeps
  // three bytes of text, and width 6 then adds four dots, not three.
  Str text = "h\xC3\xA9llo"_s;
  u32 n = 42;
  // Count entries in the high half are not read.
  FormatArgument width_arg = FormatArgument::from_count(6);
  // The entry becomes 0xABCD0006, whose low sixteen bits are still 6.
  width_arg.count |= 0xABCD0000u;
  // Entries 0 and 1 are values, entries 2 and 3 are the counts that param(2) and param(3) refer
  // to. Specs choose by position, so four placeholders can reuse two values.
  const FormatArgument args[] = {FormatArgument::from_value(&text, &display_str),
                                 FormatArgument::from_value(&n, &num::display_u32), width_arg,
                                 FormatArgument::from_count(2)};
  const Str pieces[] = {"["_s, "]["_s, "]["_s, "]["_s, "]"_s};
  Opts wp{.fill = '.', .align = Alignment::Right, .width = 0, .precision = 0};
  const ArgumentSpec specs[] = {
      spec(0, wp, lit(6), lit(2)),
      spec(0, wp, param(2), param(3)),
      // The mark of the previous placeholder does not survive: all three are replaced.
      spec(1, Opts{}, implied(), implied()),
      spec(1, Opts{.fill = '0', .zero = true, .width = 0}, param(2), implied()),
  };
  Arguments r = Arguments::new_v1_formatted(pieces, args, specs);
  RecordingSink sink;
  ASSERT_EQ(write(sink.ref(), &r), Result::Ok);
  EXPECT_EQ(sink.out, "[....h\xC3\xA9][....h\xC3\xA9][42][000042]");
}

TEST(Write, SpecsWithEmptyTrailingPieceAndReusedArgument) {
  u32 n = 3;
  const FormatArgument args[] = {FormatArgument::from_value(&n, &num::display_u32)};
  const Str pieces[] = {""_s, "-"_s, ""_s};
  const ArgumentSpec specs[] = {spec(0, Opts{}, implied(), implied()),
                                spec(0, Opts{.width = 0}, lit(3), implied())};
  Arguments r = Arguments::new_v1_formatted(pieces, args, specs);
  RecordingSink sink;
  ASSERT_EQ(write(sink.ref(), &r), Result::Ok);
  // Both specs name argument 0: the first prints it plain, the second pads it on the left to width
  // 3.
  EXPECT_EQ(sink.out, "3-  3");
  EXPECT_EQ(kinds(sink).back(), '0');
}

TEST(Write, FirstFailureReturnsAtOnce) {
  u32 x = 9;
  const Str pieces[] = {"a"_s, "b"_s, "c"_s};
  const FormatArgument args[] = {FormatArgument::from_value(&x, &counting_display),
                                 FormatArgument::from_value(&x, &counting_display)};
  Arguments r = Arguments::new_v1(pieces, args);
  // Writes in order: "a", "9", "b", "9", "c". Failing at write k calls the formatting
  // function only for arguments before it and writes nothing after.
  const int expected_calls[] = {0, 1, 1, 2, 2};
  for (int k = 0; k < 5; ++k) {
    g_calls = 0;
    RecordingSink sink;
    sink.fail_at = k;
    EXPECT_EQ(write(sink.ref(), &r), Result::Err);
    // The failing write is counted too, hence k + 1.
    EXPECT_EQ(sink.writes, k + 1);
    EXPECT_EQ(g_calls, expected_calls[k]) << k;
  }
}

TEST(Write, FormatterIsASinkThatIgnoresItsOptions) {
  RecordingSink sink;
  // Fill '*' and width 10 would show up as asterisks in the output if writing through the
  // formatter applied them.
  Formatter outer(sink.ref(), Opts{.fill = '*', .width = 10}.options());
  WriteRef w = formatter_as_write(&outer);
  ASSERT_EQ(w.vtable->write_str(w.data, "ab", 2), Result::Ok);
  ASSERT_EQ(w.vtable->write_char(w.data, 0xE9), Result::Ok);
  u32 n = 5;
  const Str pieces[] = {"<"_s, ">"_s};
  const FormatArgument args[] = {FormatArgument::from_value(&n, &num::display_u32)};
  Arguments r = Arguments::new_v1(pieces, args);
  ASSERT_EQ(w.vtable->write_fmt(w.data, &r), Result::Ok);
  // Arguments Display: the nested record runs with its own (default) options.
  ASSERT_EQ(display_arguments(&r, &outer), Result::Ok);
  ASSERT_EQ(debug_arguments(&r, &outer), Result::Ok);
  EXPECT_EQ(sink.out, "ab\xC3\xA9<5><5><5>");
}

TEST(Write, DefaultsAndForwarding) {
  StrOnlySink s;
  WriteRef w = as_write(s);
  ASSERT_EQ(w.vtable->write_char(w.data, 0x1F600), Result::Ok);
  // 0x7FF is the largest code point that fits in two UTF-8 bytes.
  ASSERT_EQ(default_write_char(w, 0x7FF), Result::Ok);
  WriteRef by = by_ref(&w);
  ASSERT_EQ(by.vtable->write_char(by.data, 'z'), Result::Ok);
  const Str pieces[] = {"p"_s};
  Arguments lit = Arguments::new_const(pieces);
  ASSERT_EQ(by.vtable->write_fmt(by.data, &lit), Result::Ok);
  ASSERT_EQ(default_write_fmt(w, &lit), Result::Ok);
  // Five calls give five strings, so no character is split over several writes.
  ASSERT_EQ(s.strs.size(), 5u);
  EXPECT_EQ(s.strs[0], "\xF0\x9F\x98\x80");  // one write_str of all four bytes
  EXPECT_EQ(s.strs[1], "\xDF\xBF");
  EXPECT_EQ(s.strs[2], "z");
  EXPECT_EQ(s.strs[3], "p");
  EXPECT_EQ(w.vtable->header.size, sizeof(StrOnlySink));
}

TEST(Arguments, AsLiteralAndCapacityHint) {
  const Str one[] = {"abc"_s};
  const Str two[] = {"abc"_s, "de"_s};
  const Str lead_empty[] = {""_s, "abc"_s};
  const Str long_lead_empty[] = {""_s, "0123456789abcdef"_s};
  u32 x = 0;
  const FormatArgument a1[] = {FormatArgument::from_value(&x, &num::display_u32)};

  Arguments lit = Arguments::new_const(one);
  ASSERT_TRUE(lit.as_literal().is_some());
  EXPECT_TRUE(*lit.as_literal() == "abc"_s);
  // With neither pieces nor arguments the record still counts as a literal, the empty string.
  Arguments none{nullptr, 0, nullptr, 0, nullptr, 0};
  ASSERT_TRUE(none.as_literal().is_some());
  EXPECT_EQ(none.as_literal()->len, 0u);
  Arguments with_arg = Arguments::new_v1(one, a1);
  EXPECT_TRUE(with_arg.as_literal().is_none());
  Arguments two_pieces{two, 2, nullptr, 0, nullptr, 0};
  EXPECT_TRUE(two_pieces.as_literal().is_none());

  EXPECT_EQ(lit.capacity_hint(), 3u);
  EXPECT_EQ(two_pieces.capacity_hint(), 5u);
  // An argument doubles the total piece length, 3 to 6; without arguments the total is returned as
  // it is.
  EXPECT_EQ(with_arg.capacity_hint(), 6u);
  // An empty first piece with 3 bytes of text in all gives 0, while 16 bytes in the same layout
  // are doubled to 32.
  EXPECT_EQ(Arguments::new_v1(lead_empty, a1).capacity_hint(), 0u);
  EXPECT_EQ(Arguments::new_v1(long_lead_empty, a1).capacity_hint(), 32u);
  // Only the length matters here. No such bytes lie behind the pointer, so this record must never
  // be written.
  const Str huge[] = {Str{"", 0x80000000u}};
  EXPECT_EQ(Arguments::new_v1(huge, a1).capacity_hint(), 0u);  // doubling overflows
}

}  // namespace
