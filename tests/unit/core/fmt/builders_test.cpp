/*
 * Checks the Debug builders for structs, tuples, lists, sets and maps in their one-line and pretty
 * forms, along with the indenting adapter and pointer formatting. Values reach a builder as a
 * DebugRef, a pointer paired with a vtable, and render runs a piece of formatting code over a
 * recording sink and returns the text. Other tests make the sink fail at each write in turn,
 * compare the shortcut functions with the builder calls they replace, and count allocations.
 */
#include "core/fmt/builders.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/fmt/num.h"
#include "core/fmt/pointer.h"
#include "support/malloc_spy.h"
#include "support/test_sink.h"

using namespace quon_test;
namespace num = quon::core::fmt::num;

namespace {

// Values for the builders: integers through their Debug, and a text written as is (the
// quoted string form belongs to the text module and is not used here).
constexpr FmtVTable I32_DEBUG{{nullptr, 4, 4}, &num::debug_i32};
// Skips quoting and padding, so a test controls each byte of the value, newlines included.
Result raw_text(const void* s, Formatter* f) { return f->write_str(*static_cast<const Str*>(s)); }
constexpr FmtVTable RAW_TEXT{{nullptr, 8, 4}, &raw_text};

// The result keeps the address of v, so v must be a named object that outlives the formatting; a
// temporary would be gone by the end of the full expression.
DebugRef dbg(const i32& v) { return DebugRef{const_cast<i32*>(&v), &I32_DEBUG}; }
DebugRef raw(const Str& s) { return DebugRef{const_cast<Str*>(&s), &RAW_TEXT}; }

// Runs `body` on a formatter over a recording sink with the given options.
template <class F>
std::string render(F body, Opts o = {}, int fail_at = -1, Result* result = nullptr) {
  // With fail_at at its default of -1 no write fails. The sink is local, so the text is returned
  // and the outcome goes out through result when the caller passes a pointer.
  RecordingSink sink;
  sink.fail_at = fail_at;
  Formatter f(sink.ref(), o.options());
  Result r = body(&f);
  if (result) *result = r;
  return sink.out;
}
const Opts PRETTY{.alternate = true};

// At namespace scope, so references made from them stay valid in all the lambdas below.
const i32 ONE = 1, TWO = 2, FIVE = 5, SIX = 6;
const Str QUOTED_X = Str::lit("\"x\"");

Result foo(Formatter* f) {
  DebugStruct s = f->debug_struct("Foo"_s);
  s.field("a"_s, dbg(ONE))->field("b"_s, raw(QUOTED_X));
  return s.finish();
}

TEST(DebugBuilders, StructCompactAndPretty) {
  EXPECT_EQ(render(foo), "Foo { a: 1, b: \"x\" }");
  EXPECT_EQ(render(foo, PRETTY), "Foo {\n    a: 1,\n    b: \"x\",\n}");
  // Without fields no braces are written at all.
  EXPECT_EQ(render([](Formatter* f) { return f->debug_struct("Foo"_s).finish(); }), "Foo");
}

TEST(DebugBuilders, NonExhaustiveForms) {
  // The outer lambda returns the one that render calls later. fields is captured by value because
  // the outer parameter no longer exists by then.
  auto struct_ = [](bool fields) {
    return [fields](Formatter* f) {
      DebugStruct s = f->debug_struct("Foo"_s);
      if (fields) s.field("a"_s, dbg(ONE));
      return s.finish_non_exhaustive();
    };
  };
  auto tuple = [](bool fields) {
    return [fields](Formatter* f) {
      DebugTuple t = f->debug_tuple("T"_s);
      if (fields) t.field(dbg(ONE));
      return t.finish_non_exhaustive();
    };
  };
  auto list = [](bool fields) {
    return [fields](Formatter* f) {
      DebugList l = f->debug_list();
      if (fields) l.entry(dbg(ONE));
      return l.finish_non_exhaustive();
    };
  };
  auto set = [](bool fields) {
    return [fields](Formatter* f) {
      DebugSet l = f->debug_set();
      if (fields) l.entry(dbg(ONE));
      return l.finish_non_exhaustive();
    };
  };
  auto map = [](bool fields) {
    return [fields](Formatter* f) {
      DebugMap m = f->debug_map();
      if (fields) m.entry(dbg(ONE), dbg(TWO));
      return m.finish_non_exhaustive();
    };
  };
  EXPECT_EQ(render(struct_(false)), "Foo { .. }");
  // With nothing before it the ".." stays on the same line even in the pretty form. After a field
  // it gets a line of its own and no trailing comma.
  EXPECT_EQ(render(struct_(false), PRETTY), "Foo { .. }");
  EXPECT_EQ(render(struct_(true)), "Foo { a: 1, .. }");
  EXPECT_EQ(render(struct_(true), PRETTY), "Foo {\n    a: 1,\n    ..\n}");
  EXPECT_EQ(render(tuple(false)), "T(..)");
  EXPECT_EQ(render(tuple(true)), "T(1, ..)");
  EXPECT_EQ(render(tuple(true), PRETTY), "T(\n    1,\n    ..\n)");
  EXPECT_EQ(render(list(false)), "[..]");
  EXPECT_EQ(render(list(true)), "[1, ..]");
  EXPECT_EQ(render(list(true), PRETTY), "[\n    1,\n    ..\n]");
  EXPECT_EQ(render(set(false)), "{..}");
  EXPECT_EQ(render(set(true)), "{1, ..}");
  EXPECT_EQ(render(map(false)), "{..}");
  EXPECT_EQ(render(map(true)), "{1: 2, ..}");
  EXPECT_EQ(render(map(true), PRETTY), "{\n    1: 2,\n    ..\n}");
}

TEST(DebugBuilders, TuplesListsAndMaps) {
  auto tuple = [](const char* name, int n) {
    return [=](Formatter* f) {
      DebugTuple t = f->debug_tuple(Str::from_cstr(name));
      if (n >= 1) t.field(dbg(FIVE));
      if (n >= 2) t.field(dbg(SIX));
      return t.finish();
    };
  };
  // A one-element tuple without a name takes a trailing comma, which tells it from a parenthesised
  // value. A named one, "Some(5)", does not.
  EXPECT_EQ(render(tuple("", 1)), "(5,)");
  EXPECT_EQ(render(tuple("", 2)), "(5, 6)");
  EXPECT_EQ(render(tuple("Some", 1)), "Some(5)");
  EXPECT_EQ(render(tuple("", 1), PRETTY), "(\n    5,\n)");
  // A name without fields is written without parentheses.
  EXPECT_EQ(render(tuple("None", 0)), "None");
  auto list = [](int n) {
    return [=](Formatter* f) {
      // The array lives in this lambda, so the entries must be written before it returns; finish()
      // is called in the same statement. With n = 0 the slice is empty.
      const DebugRef items[] = {dbg(ONE), dbg(TWO)};
      return f->debug_list().entries(Slice<const DebugRef>{items, usize(n)})->finish();
    };
  };
  EXPECT_EQ(render(list(2)), "[1, 2]");
  EXPECT_EQ(render(list(2), PRETTY), "[\n    1,\n    2,\n]");
  EXPECT_EQ(render(list(0)), "[]");
  // An empty list stays on one line in the pretty form too.
  EXPECT_EQ(render(list(0), PRETTY), "[]");
  auto map = [](Formatter* f) {
    DebugMap m = f->debug_map();
    // A separate key and value must give the same output as one entry() call; the expected text
    // holds one of each.
    m.key(dbg(ONE))->value(dbg(TWO));
    m.entry(dbg(FIVE), dbg(SIX));
    return m.finish();
  };
  EXPECT_EQ(render(map), "{1: 2, 5: 6}");
  EXPECT_EQ(render(map, PRETTY), "{\n    1: 2,\n    5: 6,\n}");
  // Options reach the entries: {:x?} and {:#x?}.
  Opts hex;
  hex.alternate = false;
  EXPECT_EQ(render([](Formatter* f) {
              // Set on the formatter itself, before the builder is made, so the list has to pass
              // its options on to the entries.
              f->options.flags |= flags::DEBUG_LOWER_HEX;
              // Named locals, since dbg keeps their addresses. -1 prints as its 32-bit two's
              // complement pattern, ffffffff.
              const i32 v = 255, w = -1;
              return f->debug_list().entry(dbg(v))->entry(dbg(w))->finish();
            }),
            "[ff, ffffffff]");
  // Together with the alternate flag the entry gets the 0x prefix as well as the line layout.
  EXPECT_EQ(render(
                [](Formatter* f) {
                  f->options.flags |= flags::DEBUG_UPPER_HEX;
                  const i32 v = 255;
                  return f->debug_list().entry(dbg(v))->finish();
                },
                PRETTY),
            "[\n    0xFF,\n]");
}

// Three levels of pretty nesting, with a value whose own text spans lines.
const Str TWO_LINES = Str::lit("first\nsecond");
// Ignores its data pointer, as all its content is constant.
Result inner(const void*, Formatter* f) {
  return f->debug_tuple_field2_finish("Inner"_s, dbg(ONE), raw(TWO_LINES));
}
constexpr FmtVTable INNER{{nullptr, 0, 1}, &inner};
Result middle(const void*, Formatter* f) {
  // INNER describes a value of size zero, so this byte is never read; it just supplies a valid
  // address.
  static const char unit = 0;
  DebugRef in{const_cast<char*>(&unit), &INNER};
  DebugMap m = f->debug_map();
  m.entry(dbg(TWO), in);
  return m.finish();
}
constexpr FmtVTable MIDDLE{{nullptr, 0, 1}, &middle};
Result outer(Formatter* f) {
  static const char unit = 0;
  DebugRef mid{const_cast<char*>(&unit), &MIDDLE};
  return f->debug_struct_field2_finish("Outer"_s, "m"_s, mid, "n"_s, dbg(FIVE));
}

TEST(DebugBuilders, NestedPrettyOutputIndentsEveryLevel) {
  // In the compact form the newline inside the value passes through unchanged.
  EXPECT_EQ(render(outer), "Outer { m: {2: Inner(1, first\nsecond)}, n: 5 }");
  // Each level adds four spaces through its own adapter, so "second" ends up behind twelve: the
  // indentation also applies to lines that begin inside a value.
  EXPECT_EQ(render(outer, PRETTY),
            "Outer {\n"
            "    m: {\n"
            "        2: Inner(\n"
            "            1,\n"
            "            first\n"
            "            second,\n"
            "        ),\n"
            "    },\n"
            "    n: 5,\n"
            "}");
}

TEST(DebugBuilders, FailingSinkStopsEverythingAndStaysFailed) {
  std::string full = render(outer, PRETTY);
  // A run without failures counts the writes, which gives the range of positions to fail at below.
  RecordingSink probe;
  {
    Formatter f(probe.ref(), PRETTY.options());
    ASSERT_EQ(outer(&f), Result::Ok);
  }
  const int writes = probe.writes;
  for (int k = 0; k < writes; ++k) {
    RecordingSink sink;
    sink.fail_at = k;
    Formatter f(sink.ref(), PRETTY.options());
    // The error has to travel up from whichever of the three nested builders met it.
    ASSERT_EQ(outer(&f), Result::Err) << k;
    // Nothing is attempted after the failed write, and what came before is a prefix.
    EXPECT_EQ(sink.writes, k + 1) << k;
    EXPECT_EQ(full.compare(0, sink.out.size(), sink.out), 0) << k;
  }
  // A builder that failed keeps failing and writes nothing more; its fields still count.
  RecordingSink sink;
  // Write 0 is the name and succeeds; write 1, the first one of the field, fails. The attempts
  // then stay at 2 despite another field and two finishing calls.
  sink.fail_at = 1;
  Formatter f(sink.ref(), Opts{}.options());
  DebugStruct s = f.debug_struct("S"_s);
  s.field("a"_s, dbg(ONE));
  EXPECT_EQ(s.result, Result::Err);
  // The state advances even on failure, so the field is counted although it was not fully written.
  EXPECT_TRUE(s.has_fields);
  s.field("b"_s, dbg(TWO));
  EXPECT_EQ(s.finish(), Result::Err);
  EXPECT_EQ(s.finish_non_exhaustive(), Result::Err);
  EXPECT_EQ(sink.writes, 2);
  // A failed name write fails the builder from the start.
  RecordingSink refusing;
  refusing.fail_at = 0;
  Formatter g(refusing.ref(), Opts{}.options());
  DebugTuple t = g.debug_tuple("T"_s);
  t.field(dbg(ONE))->field(dbg(TWO));
  // Both calls are counted, though neither wrote anything after the failed name.
  EXPECT_EQ(t.fields, 2u);
  EXPECT_EQ(t.finish(), Result::Err);
  EXPECT_EQ(refusing.writes, 1);
}

TEST(DebugBuilders, ShortcutsMatchTheBuilderSequence) {
  const i32 v[5] = {1, 2, 3, 4, 5};
  const Str names[5] = {"a"_s, "b"_s, "c"_s, "d"_s, "e"_s};
  for (const Opts& o : {Opts{}, PRETTY}) {
    // Runs over each field count that has a shortcut of its own. In both switches the default
    // branch stands for n = 5.
    for (int n = 1; n <= 5; ++n) {
      std::string by_builder = render(
          [&](Formatter* f) {
            DebugStruct s = f->debug_struct("S"_s);
            for (int i = 0; i < n; ++i) s.field(names[i], dbg(v[i]));
            return s.finish();
          },
          o);
      std::string by_shortcut = render(
          [&](Formatter* f) {
            switch (n) {
              case 1:
                return f->debug_struct_field1_finish("S"_s, names[0], dbg(v[0]));
              case 2:
                return f->debug_struct_field2_finish("S"_s, names[0], dbg(v[0]), names[1],
                                                     dbg(v[1]));
              case 3:
                return f->debug_struct_field3_finish("S"_s, names[0], dbg(v[0]), names[1],
                                                     dbg(v[1]), names[2], dbg(v[2]));
              case 4:
                return f->debug_struct_field4_finish("S"_s, names[0], dbg(v[0]), names[1],
                                                     dbg(v[1]), names[2], dbg(v[2]), names[3],
                                                     dbg(v[3]));
              default:
                return f->debug_struct_field5_finish("S"_s, names[0], dbg(v[0]), names[1],
                                                     dbg(v[1]), names[2], dbg(v[2]), names[3],
                                                     dbg(v[3]), names[4], dbg(v[4]));
            }
          },
          o);
      EXPECT_EQ(by_shortcut, by_builder) << n;
      const DebugRef values[5] = {dbg(v[0]), dbg(v[1]), dbg(v[2]), dbg(v[3]), dbg(v[4])};
      // The slice form takes the first n names and values and must agree as well.
      EXPECT_EQ(render(
                    [&](Formatter* f) {
                      return f->debug_struct_fields_finish("S"_s, Slice<const Str>{names, usize(n)},
                                                           Slice<const DebugRef>{values, usize(n)});
                    },
                    o),
                by_builder);
      std::string tuple_builder = render(
          [&](Formatter* f) {
            DebugTuple t = f->debug_tuple("T"_s);
            for (int i = 0; i < n; ++i) t.field(values[i]);
            return t.finish();
          },
          o);
      std::string tuple_shortcut = render(
          [&](Formatter* f) {
            switch (n) {
              case 1:
                return f->debug_tuple_field1_finish("T"_s, values[0]);
              case 2:
                return f->debug_tuple_field2_finish("T"_s, values[0], values[1]);
              case 3:
                return f->debug_tuple_field3_finish("T"_s, values[0], values[1], values[2]);
              case 4:
                return f->debug_tuple_field4_finish("T"_s, values[0], values[1], values[2],
                                                    values[3]);
              default:
                return f->debug_tuple_field5_finish("T"_s, values[0], values[1], values[2],
                                                    values[3], values[4]);
            }
          },
          o);
      EXPECT_EQ(tuple_shortcut, tuple_builder) << n;
      EXPECT_EQ(
          render(
              [&](Formatter* f) {
                return f->debug_tuple_fields_finish("T"_s, Slice<const DebugRef>{values, usize(n)});
              },
              o),
          tuple_builder);
    }
  }
}

// The indenting sink against a line-by-line model, over texts long enough for the word
// search, starting at every alignment, with newlines anywhere (also in adjacent bytes).
TEST(PadAdapter, IndentsEveryLineWhereverTheNewlinesAre) {
  // The fixed seed repeats the same texts on each run, so the iteration number in a failure
  // message is enough to find the case again.
  std::mt19937 rng(5);
  char storage[80];
  for (int iter = 0; iter < 20000; ++iter) {
    // The offset shifts the start through all four alignments. At most 3 + 59 = 62 bytes are used,
    // within the 80.
    usize offset = rng() % 4, len = rng() % 60;
    for (usize i = 0; i < len; ++i) {
      u32 r = rng() % 10;
      // 0x0A ^ 0x80 = 0x8A differs from a newline in the top bit only, so a word-wise search that
      // mishandles that bit would take it for one.
      storage[offset + i] = r == 0 ? '\n' : r == 1 ? char(0x0A ^ 0x80) : char('a' + r);
    }
    Str text{storage + offset, len};
    bool start_on_newline = rng() % 2;
    std::string want;
    // The model indents before a byte when a line is pending, not right after the newline. A text
    // that ends in a newline therefore adds no trailing spaces and leaves the flag set.
    bool on = start_on_newline;
    for (usize i = 0; i < len; ++i) {
      if (on) want += "    ";
      want += storage[offset + i];
      on = storage[offset + i] == '\n';
    }
    RecordingSink sink;
    Formatter f(sink.ref());
    PadAdapter slot;
    bool on_newline = start_on_newline;
    // wrap is given the addresses of slot and on_newline, so both must outlive w. The flag is
    // updated through its pointer.
    Formatter w = PadAdapter::wrap(&f, &slot, &on_newline);
    ASSERT_EQ(w.write_str(text), Result::Ok);
    ASSERT_EQ(sink.out, want) << iter;
    // The final flag matters as much as the text, because the next write decides by it whether to
    // indent.
    ASSERT_EQ(on_newline, on);
  }
  // write_char indents too, and a newline character starts a line.
  RecordingSink sink;
  Formatter f(sink.ref());
  PadAdapter slot;
  bool on_newline = true;
  Formatter w = PadAdapter::wrap(&f, &slot, &on_newline);
  ASSERT_EQ(w.write_char('a'), Result::Ok);
  ASSERT_EQ(w.write_char('\n'), Result::Ok);
  // One character of two bytes, so it is indented once and not per byte.
  ASSERT_EQ(w.write_char(0xE9), Result::Ok);
  EXPECT_EQ(sink.out, "    a\n    \xC3\xA9");
}

TEST(PointerFormat, AlternateZeroPadsToTheFullAddress) {
  const void* p = reinterpret_cast<const void*>(0x1234);
  EXPECT_EQ(format_with(&pointer_ptr, p, {}), "0x1234");
  // The alternate form without a width fills up to "0x" plus eight digits, ten characters, the
  // full address on a 32-bit target.
  EXPECT_EQ(format_with(&debug_ptr, p, {.alternate = true}), "0x00001234");
  // A width given by the caller wins, and the prefix counts towards it: "0x" and six digits make
  // 8.
  EXPECT_EQ(format_with(&pointer_ptr, p, {.alternate = true, .width = 8}), "0x001234");
  // Without the alternate flag the fill is spaces, on the left unless an alignment is given.
  EXPECT_EQ(format_with(&pointer_ptr, p, {.width = 8}), "  0x1234");
  EXPECT_EQ(format_with(&pointer_ptr, p, {.align = Alignment::Left, .width = 8}), "0x1234  ");
  // The options are back as they were.
  RecordingSink sink;
  Formatter f(sink.ref(), Opts{.alternate = true}.options());
  // A copy taken beforehand: the alternate form formats with changed flags and width, and must put
  // them back for whatever is written next.
  FormattingOptions before = f.options;
  ASSERT_EQ(pointer_ptr(&p, &f), Result::Ok);
  EXPECT_EQ(f.options.flags, before.flags);
  EXPECT_EQ(f.options.width, before.width);
}

// A sink over a fixed array, so that only the builders could allocate.
struct ArraySink {
  char buf[512];
  usize len = 0;
  Result write_str(Str s) {
    // Bytes beyond the array are dropped and the write still reports Ok, so a longer output cannot
    // turn into a formatting error.
    for (usize i = 0; i < s.len && len < sizeof buf; ++i) buf[len++] = s.ptr[i];
    return Result::Ok;
  }
};

TEST(DebugBuilders, NoPathAllocates) {
  ArraySink sink;
  // Counts from here on, covering both layouts of nested structs, lists, sets and pointers.
  quon_test::MallocSpy spy;
  for (const Opts& o : {Opts{}, PRETTY}) {
    Formatter f(as_write(sink), o.options());
    ASSERT_EQ(outer(&f), Result::Ok);
    DebugList l = f.debug_list();
    l.entry(dbg(ONE))->entry(dbg(TWO));
    ASSERT_EQ(l.finish_non_exhaustive(), Result::Ok);
    DebugSet st = f.debug_set();
    ASSERT_EQ(st.entry(dbg(FIVE))->finish(), Result::Ok);
    const void* p = &sink;
    ASSERT_EQ(pointer_ptr(&p, &f), Result::Ok);
  }
  // Makes sure that output really reached the sink, since a run that wrote nothing would also
  // allocate nothing.
  EXPECT_GT(sink.len, 0u);
  EXPECT_EQ(spy.count(), 0u);
}

}  // namespace
