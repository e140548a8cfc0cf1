// The conveniences of Option and Result: values, the library's panics, and the caller's
// position in them.
#include <gtest/gtest.h>

#include <string>

#include "alloc/string.h"
#include "core/option.h"
#include "core/result.h"
#include "support/panic_capture.h"

using namespace quon::test::panic_names;
using quon::None;
using quon::Option;
using quon::Err;
using quon::Ok;
using quon::Unit;
using quon::alloc::string::String;
using R = quon::core::Result<u32, quon::i32>;

namespace {

bool ends_with(const std::string& s, const char* tail) {
  std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

TEST(Conveniences, ValuesPassThrough) {
  Option<u32> some(7), none;
  EXPECT_EQ(some.unwrap(), 7u);
  EXPECT_EQ(some.expect("present"), 7u);
  EXPECT_EQ(none.unwrap_or(3), 3u);
  EXPECT_EQ(*some.map([](u32 v) { return v * 2; }), 14u);
  EXPECT_TRUE(none.map([](u32 v) { return v * 2; }).is_none());
  // An rvalue gives its value up: a move-only value comes out whole.
  String s = Option<String>(String::from("owned"_s)).unwrap();
  EXPECT_EQ(s.len(), 5u);
  Option<usize> len = Option<String>(String::from("four"_s)).map([](String t) { return t.len(); });
  EXPECT_EQ(*len, 4u);

  R ok = Ok(u32(5)), err = Err(quon::i32(-1));
  EXPECT_EQ(ok.unwrap(), 5u);
  EXPECT_EQ(ok.expect("fine"_s), 5u);
  EXPECT_EQ(err.unwrap_or(9), 9u);
  EXPECT_EQ(ok.map([](u32 v) { return v + 1; }).unwrap(), 6u);
  auto mapped = err.map([](u32 v) { return v + 1; });
  ASSERT_TRUE(mapped.is_err());
  EXPECT_EQ(mapped.err(), -1);
  quon::core::Result<String, quon::i32> owned = Ok(String::from("moved"_s));
  EXPECT_EQ(std::move(owned).map([](String t) { return t.len(); }).unwrap(), 5u);
}

// Each panic is the library's own, with its fixed text, reported at the line that called.
TEST(Conveniences, PanicsNameTheCaller) {
  test::PanicCapture cap;
  Option<u32> none;
  R err = Err(quon::i32(5));
  struct Row {
    std::string text;
    const char* want;
  };
  u32 l1 = 0, l2 = 0, l3 = 0, l4 = 0, l5 = 0;
  Row rows[] = {
      {cap.caught_text([&] { l1 = __LINE__; (void)none.unwrap(); }),
       "called `Option::unwrap()` on a `None` value"},
      {cap.caught_text([&] { l2 = __LINE__; (void)none.expect("the count"); }), "the count"},
      {cap.caught_text([&] { l3 = __LINE__; (void)Option<u32>().expect("a Str"_s); }), "a Str"},
      {cap.caught_text([&] { l4 = __LINE__; (void)err.unwrap(); }),
       "called `Result::unwrap()` on an `Err` value: 5"},
      {cap.caught_text([&] { l5 = __LINE__; (void)std::move(err).expect("reading"); }),
       "reading: 5"},
  };
  const u32 lines[] = {l1, l2, l3, l4, l5};
  for (usize i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].text, rows[i].want) << i;
  // The hook saw the last one; its place is this file at the calling line.
  EXPECT_EQ(cap.record.line, lines[4]);
  EXPECT_TRUE(ends_with(cap.record.file, "tests/unit/core/option_result_test.cpp")) << cap.record.file;
  EXPECT_GT(cap.record.col, 0u);
}

// The place of each one, separately (the hook sees one panic at a time).
TEST(Conveniences, EveryFormReportsItsCallLine) {
  test::PanicCapture cap;
  Option<String> none;
  quon::core::Result<String, Unit> err = Err(Unit{});
  u32 line = 0;
  auto at = [&](auto f) {
    (void)cap.caught_text(f);
    return cap.record.line == line && ends_with(cap.record.file, "option_result_test.cpp");
  };
  EXPECT_TRUE(at([&] { line = __LINE__; (void)none.unwrap(); }));
  EXPECT_TRUE(at([&] { line = __LINE__; (void)std::as_const(none).expect("c"); }));
  EXPECT_TRUE(at([&] { line = __LINE__; (void)std::move(none).unwrap(); }));
  EXPECT_TRUE(at([&] { line = __LINE__; (void)err.expect("e"); }));
  EXPECT_TRUE(at([&] { line = __LINE__; (void)std::as_const(err).unwrap(); }));
  EXPECT_TRUE(at([&] { line = __LINE__; (void)std::move(err).unwrap(); }));
  EXPECT_EQ(cap.record.text, "called `Result::unwrap()` on an `Err` value: ()");
}
