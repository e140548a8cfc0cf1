#include "alloc/fmt/format.h"

#include <gtest/gtest.h>

#include <string>

#include "core/fmt/formatter.h"

namespace {

using namespace quon;
using quon::core::fmt::Arguments;
using quon::core::fmt::FormatArgument;
using quon::core::fmt::FormatFn;
using quon::core::fmt::Formatter;
using Result = quon::core::fmt::Result;

std::string str(const String& s) { return std::string(s.as_str().ptr, s.as_str().len); }

// Records the capacity of the string being rendered into when the argument is formatted
// (the sink of `format_inner` is the string itself), then writes its text.
usize g_seen_capacity;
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
    String s = alloc::fmt::format::format_inner(&a);
    EXPECT_EQ(g_seen_capacity, 6u);
    EXPECT_EQ(str(s), "abcxy");
    EXPECT_EQ(s.capacity(), 6u);
  }
  {
    const Str pieces[] = {""_s, " tail"_s};
    Arguments a = Arguments::new_v1(pieces, args);
    String s = alloc::fmt::format::format_inner(&a);
    EXPECT_EQ(g_seen_capacity, 0u);
    EXPECT_EQ(str(s), "xy tail");
  }
  {
    const Str pieces[] = {"literal only"_s};
    Arguments a = Arguments::new_const(pieces);
    String s = alloc::fmt::format::format_inner(&a);
    EXPECT_EQ(str(s), "literal only");
    EXPECT_EQ(s.capacity(), 12u);
  }
  {
    Arguments empty{nullptr, 0, nullptr, 0, nullptr, 0};
    String s = alloc::fmt::format::format_inner(&empty);
    EXPECT_EQ(s.capacity(), 0u);
    EXPECT_TRUE(s.is_empty());
  }
}

Result failing(const void*, Formatter*) { return Result::Err; }

TEST(FormatInnerDeathTest, FailureWithoutASinkErrorPanics) {
  int dummy = 0;
  const Str pieces[] = {"x"_s};
  const FormatArgument args[] = {FormatArgument::from_value(&dummy, &failing)};
  Arguments a = Arguments::new_v1(pieces, args);
  EXPECT_DEATH((void)alloc::fmt::format::format_inner(&a),
               "a formatting trait implementation returned an error when the underlying "
               "stream did not");
}

}  // namespace
