/*
 * Checks the basic types: Str compares by content, different types get different ids, Option
 * destroys its value once, and Result reports the side it was built from.
 */
#include <gtest/gtest.h>

#include "core/any.h"
#include "core/option.h"
#include "core/result.h"
#include "core/str.h"

using namespace quon;
using quon::core::result::Result;

TEST(Vocabulary, StrComparesByBytes) {
  EXPECT_TRUE("abc"_s == Str::lit("abc"));
  EXPECT_FALSE("abc"_s == "abd"_s);
  EXPECT_EQ(Str::from_cstr("hello").len, 5u);
  // The arguments are begin and end, not begin and length: bytes 1 and 2 are "el".
  EXPECT_TRUE("hello"_s.sub(1, 3) == "el"_s);
}

TEST(Vocabulary, TypeIdsTellTypesApart) {
  using core::any::type_id_of;
  // Being in a static_assert, the id comparison must work at compile time.
  static_assert(type_id_of<Str>() == type_id_of<Str>());
  EXPECT_FALSE(type_id_of<Str>() == type_id_of<int>());
  EXPECT_FALSE(type_id_of<int>() == type_id_of<unsigned>());
}

namespace {
// Copies and moves count as new objects, so live is the number not yet destroyed. A missed
// destructor leaves it above 0 and a repeated one takes it below.
struct Counted {
  static inline int live = 0;
  Counted() { ++live; }
  Counted(const Counted&) { ++live; }
  Counted(Counted&&) { ++live; }
  ~Counted() { --live; }
};
}  // namespace

TEST(Vocabulary, OptionRunsDestructorOnce) {
  {
    Option<Counted> o{Counted{}};
    EXPECT_EQ(Counted::live, 1);
    // The count stays at 1 after the move because take also destroys the value left in o.
    Option<Counted> moved = o.take();
    EXPECT_TRUE(o.is_none());
    EXPECT_TRUE(moved.is_some());
    EXPECT_EQ(Counted::live, 1);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(Vocabulary, ResultHoldsOneSide) {
  Result<int, Str> ok = Ok(3);
  Result<int, Str> err = Err("bad"_s);
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok.value(), 3);
  ASSERT_TRUE(err.is_err());
  EXPECT_TRUE(err.err() == "bad"_s);
}
