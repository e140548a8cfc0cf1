/*
 * Renders values through format strings fixed at compile time and compares the text with literals,
 * across built-in types and three user types. A format string is a template argument of `Args`,
 * whose constructor takes the values; `get()` then yields the type-erased record that `write`
 * sends to a recording sink. User types join in either by specialising a trait or by naming an
 * existing function. The last two tests look at the record itself: its static tables, its entries
 * and how long its values live.
 */
#include "core/fmt/traits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/fmt/format_args.h"
#include "core/fmt/builders.h"
#include "support/test_sink.h"

using namespace quon_test;
namespace num = quon::core::fmt::num;
namespace fl = quon::core::fmt::float_;
using quon::core::fmt::format_args::arg;
using quon::core::fmt::format_args::Args;
using quon::core::fmt::format_args::count;
using quon::core::fmt::format_args::Literal;
using quon::core::fmt::traits::debug_ref;
using quon::core::num::F16;

namespace {

template <Literal S, class... A>
std::string text(const A&... a) {
  // The record stays a named local because `write` reads it through the pointer from `get()`.
  Args<S> m{a...};
  RecordingSink sink;
  // A failed write becomes a marker string, so it shows up as a mismatch in its own row and any
  // partial output is dropped.
  if (write(sink.ref(), m.get()) != Result::Ok) return "<failed>";
  return sink.out;
}

// `got` is filled while the table is being initialised, so all of a table's formatting runs before
// its first comparison.
struct Case {
  std::string got;
  const char* want;
};

// Non-fatal expectations let later rows run after a mismatch; the reported row number counts from
// zero.
void check(const Case* cases, usize n) {
  for (usize i = 0; i < n; ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "row " << i;
}

// A user's types: Display through `fmt`, Debug through the builders (nesting another user
// type), and a trait given as an existing function.
struct Point {
  i32 x, y;
};
struct Segment {
  Point from, to;
  Str label;
};
struct Celsius {
  u32 degrees;
};
// The value arrives type-erased, so the cast holds only while this function is bound to `Celsius`.
Result display_celsius(const void* v, Formatter* f) {
  Args<"{}°C"> m{static_cast<const Celsius*>(v)->degrees};
  return f->write_fmt(m.get());
}

}  // namespace

// Specialisations have to sit outside the unnamed namespace, which does not enclose the primary
// template, and before the first use that would instantiate them implicitly.
template <>
struct quon::core::fmt::traits::Display<Point> {
  static Result fmt(const Point& p, Formatter* f) {
    Args<"({}, {})"> m{p.x, p.y};
    return f->write_fmt(m.get());
  }
};
template <>
struct quon::core::fmt::traits::Debug<Point> {
  static Result fmt(const Point& p, Formatter* f) {
    return f->debug_struct_field2_finish("Point"_s, "x"_s, debug_ref(p.x), "y"_s, debug_ref(p.y));
  }
};
template <>
struct quon::core::fmt::traits::Debug<Segment> {
  // `from` and `to` go through Debug of `Point`, so that specialisation stands above this one.
  static Result fmt(const Segment& s, Formatter* f) {
    return f->debug_struct_field3_finish("Segment"_s, "from"_s, debug_ref(s.from), "to"_s,
                                         debug_ref(s.to), "label"_s, debug_ref(s.label));
  }
};
QUON_FORMAT_TRAIT(Display, Celsius, &display_celsius)

TEST(TypedArgs, IntegersUnderEveryTraitLetter) {
  // Negative values print in hex, octal and binary as two's complement at their own width: i8(-1)
  // gives ff, i16(-2) gives FFFE. A width includes the prefix, so 255 under {:#06x} is 0x plus
  // four digits, 0x00ff.
  const Case cases[] = {
      {text<"{} {:?} {:x} {:X} {:o} {:b} {:e} {:E}">(u8(200), u8(200), u8(200), u8(200), u8(200),
                                                     u8(5), u8(200), u8(200)),
       "200 200 c8 C8 310 101 2e2 2E2"},
      {text<"{} {:x} {:b}">(i8(-1), i8(-1), i8(-128)), "-1 ff 10000000"},
      {text<"{} {:#06x} {:o}">(u16(65535), u16(255), u16(8)), "65535 0x00ff 10"},
      {text<"{} {:X}">(i16(-32768), i16(-2)), "-32768 FFFE"},
      {text<"{} {:#x} {:#010b}">(u32(4294967295u), u32(255), u32(5)),
       "4294967295 0xff 0b00000101"},
      {text<"{:+} {:x} {:e}">(i32(42), i32(-1), i32(-1200)), "+42 ffffffff -1.2e3"},
      {text<"{} {:X}">(u64(18446744073709551615ull), u64(1) << 40), "18446744073709551615 10000000000"},
      {text<"{} {:o}">(i64(-9223372036854775807ll - 1), i64(-1)),
       "-9223372036854775808 1777777777777777777777"},
      {text<"{} {:x} {:?}">(U128{0, 1}, U128{1, 1}, U128{~0ull, ~0ull}),
       "18446744073709551616 10000000000000001 340282366920938463463374607431768211455"},
      {text<"{} {:X}">(I128{~0ull, ~0ull}, I128{~0ull, ~0ull}), "-1 FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
      // The C++ spellings map by width and signedness.
      {text<"{} {} {} {}">(7l, 8ul, -9ll, usize(10)), "7 8 -9 10"},
      {text<"{:x?} {:X?} {:#?}">(u32(255), i32(255), u8(1)), "ff FF 1"},
      {text<"{:>5}|{:<4}|{:^5}|{:05}">(u8(1), u16(2), u32(3), i64(-4)), "    1|2   |  3  |-0004"},
  };
  check(cases, std::size(cases));
}

TEST(TypedArgs, FloatsBoolsCharsAndText) {
  const char bytes[] = {'n', 'o', 'n', 'u', 'l'};  // an array without a NUL is all text
  // In the last row `.*` consumes two arguments, the precision 2 and then the value, giving 1.23.
  // `3$` takes its width from argument 3, which is 8, so the seven characters of 1.23456 get one
  // leading space.
  const Case cases[] = {
      {text<"{} {:?} {:e} {:E}">(1.0, 1.0, 1234.5, 0.00012), "1 1.0 1.2345e3 1.2E-4"},
      {text<"{:.3} {:8.2} {:+}">(3.14159, 2.5, 0.1 + 0.2), "3.142     2.50 +0.30000000000000004"},
      {text<"{} {:?} {:e}">(1.5f, 0.1f, 100.0f), "1.5 0.1 1e2"},
      {text<"{} {:?} {:E}">(F16{0x3C00}, F16{0x3C00}, F16{0x4900}), "1 1.0 1E1"},
      {text<"{} {:?} {:>6}">(true, false, true), "true false   true"},
      {text<"{} {:?} {}">(U'é', U'\n', U'😀'), "é '\\n' 😀"},
      {text<"{} {:?} {:>5}|">("str"_s, "a\"b"_s, "r"_s), "str \"a\\\"b\"     r|"},
      {text<"{} {:?}">("literal", "tab\t"), "literal \"tab\\t\""},
      {text<"{}">(bytes), "nonul"},
      {text<"{:.*} {:>3$}|">(u16(2), 1.23456, 1.23456, u16(8)), "1.23  1.23456|"},
  };
  check(cases, std::size(cases));
}

TEST(TypedArgs, PointersShowTheirAddress) {
  int x = 0;
  const int* p = &x;
  char want[32];
  std::snprintf(want, sizeof want, "%#x", unsigned(reinterpret_cast<usize>(p)));
  EXPECT_EQ((text<"{:p}">(p)), want);
  EXPECT_EQ((text<"{:?}">(p)), want);
  // The expected text is spelled out because printf's `%#x` writes zero without a prefix.
  EXPECT_EQ((text<"{:p}">(static_cast<const void*>(nullptr))), "0x0");
}

TEST(TypedArgs, UserTypesThroughTheCustomisationPoint) {
  Point a{1, -2};
  Segment s{{0, 0}, {3, 4}, "diagonal"_s};
  const Case cases[] = {
      {text<"{}">(a), "(1, -2)"},
      {text<"{:?}">(a), "Point { x: 1, y: -2 }"},
      {text<"{:?}">(s), "Segment { from: Point { x: 0, y: 0 }, to: Point { x: 3, y: 4 }, label: \"diagonal\" }"},
      {text<"{:#?}">(Point{5, 6}), "Point {\n    x: 5,\n    y: 6,\n}"},
      {text<"{}">(Celsius{21}), "21°C"},
      {text<"{:?} {:?}">(Option<Point>(a), Option<u8>()), "Some(Point { x: 1, y: -2 }) None"},
      {text<"{:?}">(Slice<const Point>{&a, 1}), "[Point { x: 1, y: -2 }]"},
  };
  check(cases, std::size(cases));
}

// The typed record is the record written by hand: the same static pieces and specs, and
// entry by entry the same function over an equal value (small values are copies).
TEST(TypedArgs, BuildsTheHandBuiltRecord) {
  u32 a = 255, h = 17;
  double b = 1.0;
  Str c = "x"_s;
  Args<"{} {:#x} {:?} {:>4$}"> typed{a, h, b, c, u16(6)};
  // `arg` is given addresses, so these locals must outlive `hand`.
  Args<"{} {:#x} {:?} {:>4$}"> hand{arg(&a, num::display_u32), arg(&h, num::lower_hex_u32),
                                    arg(&b, fl::debug_f64), arg(&c, display_str), count(6)};
  const Arguments* t = typed.get();
  const Arguments* m = hand.get();
  // Pointers are compared, not contents: both records must share the same static tables.
  EXPECT_EQ(t->pieces, m->pieces);
  EXPECT_EQ(t->pieces_len, m->pieces_len);
  EXPECT_EQ(t->specs, m->specs);
  EXPECT_EQ(t->specs_len, m->specs_len);
  ASSERT_EQ(t->args_len, 5u);
  ASSERT_EQ(m->args_len, 5u);
  const usize sizes[] = {sizeof a, sizeof h, sizeof b, sizeof c};
  // Stops before entry 4, which is the width count and is checked separately below.
  for (usize i = 0; i < 4; ++i) {
    EXPECT_EQ(t->args[i].formatter, m->args[i].formatter) << i;
    EXPECT_NE(t->args[i].value, m->args[i].value) << i;  // held by copy
    EXPECT_EQ(std::memcmp(t->args[i].value, m->args[i].value, sizes[i]), 0) << i;
  }
  EXPECT_TRUE(t->args[4].is_count());
  EXPECT_EQ(t->args[4].count, m->args[4].count);

  // No specs when every placeholder is plain, as by hand.
  Args<"{}-{}"> plain{a, b};
  EXPECT_EQ(plain.get()->specs, nullptr);
  EXPECT_EQ(plain.get()->args[1].formatter, &fl::display_f64);
}

// A computed value outlives the declaration it was computed in.
TEST(TypedArgs, ComputedValuesAreHeld) {
  u32 n = 40;
  Args<"{} {}"> m{n + 2, "done"_s};
  // The sum 42 was a temporary that died with the declaration, so the record needs its own copy;
  // clearing `n` also shows that nothing is recomputed at write time.
  n = 0;
  RecordingSink sink;
  ASSERT_EQ(write(sink.ref(), m.get()), Result::Ok);
  EXPECT_EQ(sink.out, "42 done");
}
