/*
 * Tests how format_inner picks the string's starting capacity and what happens when rendering
 * cannot finish. Arguments are put together by hand from literal pieces and formatting callbacks,
 * which lets a callback look at the output string or fail on purpose. The hint comes from the
 * literal pieces, so it is fixed before any argument is formatted. Panics are caught, and their
 * text and location compared.
 */
#include "alloc/fmt/format.h"

#include <gtest/gtest.h>

#include <string>

#include "support/malloc_spy.h"
#include "support/panic_capture.h"
#include "core/fmt/formatter.h"

namespace {

using quon::String;
using quon::Str;
using quon::usize;
using quon::operator""_s;
using quon::core::fmt::Arguments;
using quon::core::fmt::FormatArgument;
using quon::core::fmt::FormatFn;
using quon::core::fmt::Formatter;
using Result = quon::core::fmt::Result;

::std::string str(const String& s) { return ::std::string(s.as_str().ptr, s.as_str().len); }

// Records the capacity of the string being rendered into when the argument is formatted
// (the sink of `format_inner` is the string itself), then writes its text.
usize g_seen_capacity;
// The cast holds only while the sink is a String, so this callback must not be used with another
// kind of sink.
Result capture_capacity(const void* v, Formatter* f) {
  g_seen_capacity = static_cast<String*>(f->out.data)->capacity();
  return f->write_str(*static_cast<const Str*>(v));
}

TEST(FormatInner, StartsWithTheCapacityHint) {
  Str xy = "xy"_s;
  const FormatArgument args[] = {FormatArgument::from_value(&xy, &capture_capacity)};
  {
    const Str pieces[] = {"abc"_s};
    Arguments a = Arguments::new_v1(pieces, args);
    String s = quon::alloc::fmt::format::format_inner(&a);
    // The literal has 3 bytes and an argument follows, so the estimate is doubled to 6. The 5
    // bytes produced fit, and the capacity does not change.
    EXPECT_EQ(g_seen_capacity, 6u);
    EXPECT_EQ(str(s), "abcxy");
    EXPECT_EQ(s.capacity(), 6u);
  }
  {
    const Str pieces[] = {""_s, " tail"_s};
    Arguments a = Arguments::new_v1(pieces, args);
    String s = quon::alloc::fmt::format::format_inner(&a);
    // The literals total 5 bytes, but the first piece is empty, so nothing is reserved up front
    // instead of 10 bytes.
    EXPECT_EQ(g_seen_capacity, 0u);
    EXPECT_EQ(str(s), "xy tail");
  }
  {
    const Str pieces[] = {"literal only"_s};
    Arguments a = Arguments::new_const(pieces);
    String s = quon::alloc::fmt::format::format_inner(&a);
    EXPECT_EQ(str(s), "literal only");
    // Without arguments the literal is the whole output, so its 12 bytes are reserved exactly,
    // without doubling.
    EXPECT_EQ(s.capacity(), 12u);
  }
  {
    Arguments empty{nullptr, 0, nullptr, 0, nullptr, 0};
    String s = quon::alloc::fmt::format::format_inner(&empty);
    EXPECT_EQ(s.capacity(), 0u);
    EXPECT_TRUE(s.is_empty());
  }
}

TEST(FormatInner, AHintAboveTheLargestSignedWordIsACapacityOverflow) {
  // The pieces are never read: the hint alone (2 x 0x40000000) already cannot be allocated.
  quon::test::PanicCapture cap;
  int dummy = 0;
  // Doubling this length gives 0x80000000, one more than the largest signed 32-bit value.
  const Str pieces[] = {Str{"", 0x40000000u}};
  const FormatArgument args[] = {FormatArgument::from_value(&dummy, &capture_capacity)};
  Arguments a = Arguments::new_v1(pieces, args);
  EXPECT_EQ(cap.caught_text([&] { (void)quon::alloc::fmt::format::format_inner(&a); }),
            "capacity overflow");
}

// Reports an error without writing, so the failure comes from the formatter while the sink has
// none.
Result failing(const void*, Formatter*) { return Result::Err; }

TEST(FormatInner, FailureWithoutASinkErrorPanicsAndReleasesTheString) {
  quon::test::PanicCapture cap;
  int dummy = 0;
  const Str pieces[] = {"0123456789"_s};
  const FormatArgument args[] = {FormatArgument::from_value(&dummy, &failing)};
  Arguments a = Arguments::new_v1(pieces, args);
  quon_test::MallocSpy spy;
  ::std::string text = cap.caught_text([&] { (void)quon::alloc::fmt::format::format_inner(&a); });
  // The string of capacity 20 was allocated first and is freed during unwinding.
  size_t n = spy.count();
  ASSERT_GE(n, 2u);
  ASSERT_EQ(spy[0].kind, quon_test::AllocCall::Malloc);
  // Twice the 10 literal bytes, because an argument follows.
  ASSERT_EQ(spy[0].size, 20u);
  bool freed = false;
  // Starts after the allocation and matches by address, so frees of other blocks are not mistaken
  // for the string's.
  for (size_t i = 1; i < n; ++i) {
    freed |= spy[i].kind == quon_test::AllocCall::Free && spy[i].ptr == spy[0].result;
  }
  EXPECT_TRUE(freed);
  EXPECT_EQ(text,
            "a formatting trait implementation returned an error when the underlying stream did "
            "not: Error");
  EXPECT_EQ(cap.record.file, "library/alloc/src/fmt");
  EXPECT_EQ(cap.record.line, 650u);
}

}  // namespace
