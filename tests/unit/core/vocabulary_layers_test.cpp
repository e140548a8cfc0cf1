// The special members of the vocabulary types: trivial exactly when the held types' are
// (what decides how programs pass them to the object), and, where they are not, each value
// made is destroyed once, even when making a copy panics halfway.
#include <gtest/gtest.h>

#include <type_traits>

#include "core/cell/once.h"
#include "core/option.h"
#include "core/result.h"
#include "std/sync/once_lock.h"
#include "support/panic_capture.h"

using namespace quon;
using namespace quon::test::panic_names;
using quon::core::result::Result;

namespace {

struct Counted {
  static inline int live = 0;
  static inline bool panic_on_copy = false;
  int n;
  explicit Counted(int v) : n(v) { ++live; }
  Counted(const Counted& o) : n(o.n) {
    if (panic_on_copy) core::panicking::panic("copy refused"_s, QUON_HERE);
    ++live;
  }
  Counted(Counted&& o) : n(o.n) {
    if (panic_on_copy) core::panicking::panic("move refused"_s, QUON_HERE);
    ++live;
  }
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
};

template <class T>
constexpr bool trivial_copies = ::std::is_trivially_copy_constructible_v<T> &&
                                ::std::is_trivially_move_constructible_v<T> &&
                                ::std::is_trivially_copy_assignable_v<T> &&
                                ::std::is_trivially_move_assignable_v<T>;

}  // namespace

TEST(VocabularyLayers, TrivialExactlyWhenTheHeldTypesAre) {
  static_assert(::std::is_trivially_copyable_v<Option<u32>> && trivial_copies<Option<Str>>);
  static_assert(::std::is_trivially_destructible_v<Option<Str>>);
  static_assert(!::std::is_trivially_copy_constructible_v<Option<Counted>>);
  static_assert(!::std::is_trivially_copy_assignable_v<Option<Counted>>);
  static_assert(!::std::is_trivially_destructible_v<Option<Counted>>);
  // Counted's own assignment is trivial, but assigning an option may make or end a value.
  static_assert(::std::is_trivially_copy_assignable_v<Counted>);
  // A result's move is always its own (it moves one side), its destructor trivial only
  // when both sides' are.
  static_assert(::std::is_trivially_destructible_v<Result<u32, i32>>);
  static_assert(::std::is_trivially_copy_constructible_v<Result<u32, i32>>);
  static_assert(!::std::is_trivially_move_constructible_v<Result<u32, i32>>);
  static_assert(!::std::is_trivially_destructible_v<Result<u32, Counted>>);
  static_assert(!::std::is_trivially_destructible_v<Result<Counted, i32>>);
  static_assert(::std::is_trivially_destructible_v<core::cell::once::OnceCell<u64>>);
  static_assert(!::std::is_trivially_destructible_v<core::cell::once::OnceCell<Counted>>);
  static_assert(::std::is_trivially_destructible_v<quon::std::sync::OnceLock<u64>>);
  static_assert(!::std::is_trivially_destructible_v<quon::std::sync::OnceLock<Counted>>);
  SUCCEED();
}

TEST(VocabularyLayers, CopiesAndAssignmentsDestroyEachValueOnce) {
  {
    Option<Counted> a{Counted(1)};
    Option<Counted> none;
    Option<Counted> b = a;                     // copy of a value
    Option<Counted> c = none;                  // copy of nothing
    Option<Counted> d = ::std::move(b);        // move: b keeps its (moved-from) value
    EXPECT_EQ(Counted::live, 3);
    c = a;                                     // over nothing
    EXPECT_EQ(Counted::live, 4);
    d = none;                                  // a value replaced by nothing
    EXPECT_EQ(Counted::live, 3);
    a = a;                                     // itself
    b = ::std::move(c);                        // a value over a value
    EXPECT_EQ(Counted::live, 3);
    ASSERT_TRUE(a.is_some() && b.is_some() && c.is_some() && d.is_none());
    EXPECT_EQ(a->n + b->n, 2);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(VocabularyLayers, APanickingCopyDestroysNothingItDidNotMake) {
  quon::test::PanicCapture cap;
  Counted::live = 0;
  {
    Option<Counted> a{Counted(1)};
    Result<Counted, int> r = Ok(Counted(2));
    ASSERT_EQ(Counted::live, 2);
    Counted::panic_on_copy = true;
    EXPECT_EQ(cap.caught_text([&] { Option<Counted> b = a; }), "copy refused");
    EXPECT_EQ(cap.caught_text([&] { Option<Counted> b = ::std::move(a); }), "move refused");
    EXPECT_EQ(cap.caught_text([&] { Result<Counted, int> s = ::std::move(r); }), "move refused");
    Option<Counted> target;
    EXPECT_EQ(cap.caught_text([&] { target = a; }), "copy refused");
    Counted::panic_on_copy = false;
    EXPECT_TRUE(target.is_none());
    EXPECT_EQ(Counted::live, 2);
  }
  EXPECT_EQ(Counted::live, 0);
}
