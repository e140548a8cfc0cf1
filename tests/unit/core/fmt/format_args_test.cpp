/*
 * Checks how a format string becomes a record of text pieces, argument entries and optional specs.
 * The first test compares the tables of each Compiled type with expected values written by hand,
 * so a slip in the builder is not repeated in the expectation. The next ones check where a
 * record's pointers lead and that Args can be neither copied nor moved. The last test sends
 * records through write into a recording sink and compares the text.
 */
#include "core/fmt/format_args.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/fmt/num.h"
#include "support/test_sink.h"

using namespace quon_test;
namespace num = quon::core::fmt::num;
using quon::core::fmt::format_args::arg;
using quon::core::fmt::format_args::Args;
using quon::core::fmt::format_args::Compiled;
using quon::core::fmt::format_args::count;

namespace {

// The record layout written out independently of the builder: flag words as the numbers
// the layout gives (bit 31 always, fill in bits 0-20, alignment in bits 29-30 with 3 for
// "not given", the option bits in between).
CountSpec implied() { return CountSpec{CountTag::Implied, 0, 0}; }
// The number goes into literal and arg_index stays 0. expect_count compares the unused field too,
// so a builder that left something there would fail.
CountSpec is(u16 n) { return CountSpec{CountTag::Is, n, 0}; }
CountSpec param(u32 index) { return CountSpec{CountTag::Param, 0, index}; }

struct Spec {
  u32 position;
  u32 flags;
  CountSpec width;
  CountSpec precision;
};

// A copy of what Compiled holds. The two bools keep what the vectors lose: an empty vector cannot
// tell a null table from a table of length 0.
struct Record {
  std::vector<std::string> pieces;
  bool pieces_null;
  usize args;
  bool has_specs;
  std::vector<Spec> specs;
};

template <quon::core::fmt::format_args::Literal S>
Record built() {
  using C = Compiled<S>;
  Record r{{}, C::pieces() == nullptr, C::ARGS, C::specs() != nullptr, {}};
  // With no pieces the loop body does not run, so a null table is not read. Pieces carry a length,
  // which is why the strings are built from pointer and length.
  for (usize i = 0; i < C::PIECES_LEN; ++i)
    r.pieces.emplace_back(C::pieces()[i].ptr, C::pieces()[i].len);
  for (usize i = 0; i < C::SPECS_LEN; ++i) {
    const ArgumentSpec& s = C::specs()[i];
    r.specs.push_back(Spec{s.position, s.flags, s.width, s.precision});
  }
  return r;
}

struct Row {
  const char* format;
  Record got;
  std::vector<std::string> pieces;
  usize args;
  std::vector<Spec> specs;  // empty: the record has no specs (pointer 0)
};
// FORMAT is used twice, as the label for failure messages and as the template argument that picks
// the tables. The rest is variadic because the preprocessor splits braced lists at their commas.
#define ROW(FORMAT, ...) Row{FORMAT, built<FORMAT>(), __VA_ARGS__}

void expect_count(const CountSpec& got, const CountSpec& want, const char* what,
                  const char* format, usize i) {
  EXPECT_EQ(got.tag, want.tag) << format << " spec " << i << " " << what;
  EXPECT_EQ(got.literal, want.literal) << format << " spec " << i << " " << what;
  EXPECT_EQ(got.arg_index, want.arg_index) << format << " spec " << i << " " << what;
}

TEST(FormatArgs, BuildsTheRecordCompiledCodeBuilds) {
  // Flag words can be read bit by bit. In "{:>8.3}", 0xB8000020 is bit 31, alignment 1 (right) in
  // bits 29-30, bit 28 for a precision, bit 27 for a width and fill 0x20. In "{:+08.2}",
  // 0xF9200020 has alignment 3 for none given, the same two count bits, bit 24 for zero and bit 21
  // for plus.
  const Row rows[] = {
      ROW("failed printing to {}: {}", {"failed printing to ", ": "}, 2, {}),
      ROW("{}{}", {"", ""}, 2, {}),
      ROW("a{}b", {"a", "b"}, 1, {}),
      ROW("{{literal braces}}", {"{literal braces}"}, 0, {}),
      ROW("x}}{}{{", {"x}", "{"}, 1, {}),
      ROW("", {}, 0, {}),
      // Explicit indices in order and trait letters without flag bits need no specs.
      ROW("{0} {1}", {"", " "}, 2, {}),
      ROW("{:?}{:x}{:X}{:o}{:b}{:e}{:E}{:}", {"", "", "", "", "", "", "", ""}, 8, {}),
      ROW("{:>8.3}", {""}, 1, {{0, 0xB8000020, is(8), is(3)}}),
      ROW("{:#x}", {""}, 1, {{0, 0xE0800020, implied(), implied()}}),
      ROW("{0} {1:?} {0}", {"", " ", " "}, 2,
          {{0, 0xE0000020, implied(), implied()},
           {1, 0xE0000020, implied(), implied()},
           {0, 0xE0000020, implied(), implied()}}),
      ROW("{1} {0}", {"", " "}, 2,
          {{1, 0xE0000020, implied(), implied()}, {0, 0xE0000020, implied(), implied()}}),
      ROW("{:1$}", {""}, 2, {{0, 0xE8000020, param(1), implied()}}),
      ROW("{:.*}", {""}, 2, {{1, 0xF0000020, implied(), param(0)}}),
      ROW("{:.*} and {}!", {"", " and ", "!"}, 3,
          {{1, 0xF0000020, implied(), param(0)}, {2, 0xE0000020, implied(), implied()}}),
      ROW("{:>1$.2$}", {""}, 3, {{0, 0xB8000020, param(1), param(2)}}),
      // "0$" is a width from argument 0, not the zero flag; a lone "0" is the flag.
      ROW("{1:0$}", {""}, 2, {{1, 0xE8000020, param(0), implied()}}),
      ROW("{:0}", {""}, 1, {{0, 0xE1000020, implied(), implied()}}),
      ROW("{:*^10}", {""}, 1, {{0, 0xC800002A, is(10), implied()}}),
      ROW("{:+08.2}", {""}, 1, {{0, 0xF9200020, is(8), is(2)}}),
      ROW("{:-}", {""}, 1, {{0, 0xE0400020, implied(), implied()}}),
      ROW("{:<}", {""}, 1, {{0, 0x80000020, implied(), implied()}}),
      ROW("{:\u00e9<3}", {""}, 1, {{0, 0x880000E9, is(3), implied()}}),
      ROW("{:\U0001F600>2}", {""}, 1, {{0, 0xA801F600, is(2), implied()}}),
      ROW("{:x?} {:#X?}", {"", " "}, 2,
          {{0, 0xE2000020, implied(), implied()}, {1, 0xE4800020, implied(), implied()}}),
      ROW("U+{:04X} of {:65535}", {"U+", " of "}, 2,
          {{0, 0xE9000020, is(4), implied()}, {1, 0xE8000020, is(65535), implied()}}),
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.got.pieces, r.pieces) << r.format;
    EXPECT_EQ(r.got.pieces_null, r.pieces.empty()) << r.format;
    EXPECT_EQ(r.got.args, r.args) << r.format;
    EXPECT_EQ(r.got.has_specs, !r.specs.empty()) << r.format;
    // Has to be an ASSERT: the loop below indexes both vectors by the expected size, and a shorter
    // result would be read past its end.
    ASSERT_EQ(r.got.specs.size(), r.specs.size()) << r.format;
    for (usize i = 0; i < r.specs.size(); ++i) {
      EXPECT_EQ(r.got.specs[i].position, r.specs[i].position) << r.format << " spec " << i;
      EXPECT_EQ(r.got.specs[i].flags, r.specs[i].flags) << std::hex << r.format << " spec " << i;
      expect_count(r.got.specs[i].width, r.specs[i].width, "width", r.format, i);
      expect_count(r.got.specs[i].precision, r.specs[i].precision, "precision", r.format, i);
    }
  }
}

TEST(FormatArgs, TheRecordPointsAtItsOwnEntriesAndStaticTables) {
  u32 x = 7;
  // Argument 0 is the value and argument 1 is its width, so one placeholder needs two entries. The
  // pieces are the empty text before it and "|".
  Args<"{:1$}|"> a{arg(&x, num::display_u32), count(4)};
  const Arguments* r = a.get();
  // Compares addresses, not contents: the record must refer to the static table itself.
  EXPECT_EQ(r->pieces, Compiled<"{:1$}|">::pieces());
  EXPECT_EQ(r->pieces_len, 2u);
  EXPECT_EQ(r->specs, Compiled<"{:1$}|">::specs());
  EXPECT_EQ(r->specs_len, 1u);
  ASSERT_EQ(r->args_len, 2u);
  EXPECT_EQ(r->args[0].value, &x);
  EXPECT_EQ(r->args[0].formatter, &num::display_u32);
  EXPECT_TRUE(r->args[1].is_count());
  EXPECT_EQ(u16(r->args[1].count), 4u);
  // The same format string anywhere shares one set of tables.
  Args<"{:1$}|"> b{arg(&x, num::display_u32), count(1)};
  EXPECT_EQ(b.get()->pieces, r->pieces);
  // Both objects are alive here, so different addresses show that the entries belong to each
  // object while the tables are shared.
  EXPECT_NE(b.get()->args, r->args);

  Args<"only text"> lit;
  EXPECT_EQ(lit.get()->args, nullptr);
  EXPECT_EQ(lit.get()->args_len, 0u);
  EXPECT_EQ(lit.get()->specs, nullptr);
  ASSERT_TRUE(lit.get()->as_literal().is_some());
  EXPECT_TRUE(*lit.get()->as_literal() == "only text"_s);
}

// The record cannot be separated from its entries: no copies, no moves, no record of a
// temporary.
template <class T>
concept GetOnTemporary = requires { ::std::declval<T>().get(); };
static_assert(!::std::is_copy_constructible_v<Args<"{}">>);
static_assert(!::std::is_move_constructible_v<Args<"{}">>);
static_assert(!::std::is_copy_assignable_v<Args<"{}">>);
static_assert(!GetOnTemporary<Args<"{}">>);
// The counterpart of the line above: get() works on an lvalue, so the concept is not false merely
// because its expression never compiles.
static_assert(GetOnTemporary<Args<"{}">&>);

// Expects v to point at a Str. The quotes are written directly and only the text goes through pad,
// so a width would pad inside the quotes.
Result quoted(const void* v, Formatter* f) {
  if (f->write_str("\""_s) != Result::Ok) return Result::Err;
  if (f->pad(*static_cast<const Str*>(v)) != Result::Ok) return Result::Err;
  return f->write_str("\""_s);
}

// A temporary Args can be passed because the parameter is a named lvalue, on which get() is
// allowed, and the temporary lives until the call's full expression ends. The failure text matches
// no expected string, so a failed write shows up as a mismatch.
template <class A>
std::string render(const A& a) {
  RecordingSink sink;
  if (write(sink.ref(), a.get()) != Result::Ok) return "<failed>";
  return sink.out;
}

TEST(FormatArgs, RecordsRenderThroughTheEngine) {
  // Entries hold the addresses of these variables, so they must outlive the render calls.
  Str text = "abcdef"_s, accented = "h\u00e9llo"_s, name = "ab"_s;
  u32 seven = 7;
  i32 plus = 7, minus = -42;
  // Precision cuts first, leaving "abc", then width 8 adds five spaces on the left.
  EXPECT_EQ(render(Args<"[{:>8.3}]">{arg(&text, display_str)}), "[     abc]");
  // The star takes argument 0 as the precision and argument 1 as the text, so the next placeholder
  // continues with argument 2.
  EXPECT_EQ(render(Args<"{:.*}|{}">{count(2), arg(&accented, display_str),
                                     arg(&seven, num::display_u32)}),
            "h\u00e9|7");
  EXPECT_EQ(render(Args<"{0:1$}|{2:<1$}|">{arg(&seven, num::display_u32), count(4),
                                          arg(&seven, num::display_u32)}),
            "   7|7   |");
  // The formatter given in the entry does the quoting; the question mark by itself sets no flag.
  EXPECT_EQ(render(Args<"{0} {1:?} {0}">{arg(&seven, num::display_u32), arg(&name, quoted)}),
            "7 \"ab\" 7");
  EXPECT_EQ(render(Args<"{:*^10}">{arg(&name, display_str)}), "****ab****");
  // The sign counts towards the width of 8, leaving seven places for digits and zeros.
  EXPECT_EQ(render(Args<"{:+08}/{:+08}">{arg(&plus, num::display_i32),
                                          arg(&minus, num::display_i32)}),
            "+0000007/-0000042");
  EXPECT_EQ(render(Args<"{:#06x}">{arg(&seven, num::lower_hex_u32)}), "0x0007");
  EXPECT_EQ(render(Args<"{:\u00e9>4}">{arg(&name, display_str)}), "\u00e9\u00e9ab");
  EXPECT_EQ(render(Args<"{{literal braces}} {{{}}}">{arg(&seven, num::display_u32)}),
            "{literal braces} {7}");
}

}  // namespace
