/*
 * Triggers the panic entry points and compares their messages with the exact expected text. For
 * panics that unwind, a table pairs a callable with its text, and PanicCapture supplies both the
 * caught message and a record of the panic, which is reset before each case. Panics that abort run
 * as death tests in a child process and are matched on its standard error. The last test formats a
 * PanicInfo directly, without panicking.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "alloc/string.h"
#include "core/cell/borrow_panics.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/option/unwrap_failed.h"
#include "core/panic/panic_info.h"
#include "core/panicking.h"
#include "core/panicking/panic_const.h"
#include "core/result/unwrap_failed.h"
#include "core/slice/copy_from_slice.h"
#include "core/slice/index.h"
#include "core/slice/sort/shared/smallsort.h"
#include "std/panicking/panic_count.h"
#include "support/panic_capture.h"

using namespace quon::test::panic_names;
namespace cp = quon::core::panicking;

namespace {

// One row of the table: raise must panic exactly once, and expected is the whole message, not a
// part of it.
struct Case {
  const char* name;
  std::function<void()> raise;
  const char* expected;
};

// Forwards to the display routine, which is enough for the plain decimal integers in the expected
// texts.
core::fmt::Result debug_i32(const void* v, core::fmt::Formatter* f) {
  return core::fmt::num::display_i32(v, f);
}

// Debug of a string operand: the text in double quotes (enough for these messages).
core::fmt::Result debug_quoted(const void* v, core::fmt::Formatter* f) {
  // A failed write ends the output at once and is passed on to the formatter's caller.
  if (f->write_str("\""_s) != core::fmt::Result::Ok) return core::fmt::Result::Err;
  if (f->write_str(*static_cast<const Str*>(v)) != core::fmt::Result::Ok)
    return core::fmt::Result::Err;
  return f->write_str("\""_s);
}
// Pair this table with a pointer to a Str, and the next one with a pointer to an i32: the
// functions receive an untyped pointer, and debug_quoted casts it without a check.
constexpr core::fmt::FmtVTable QUOTED_VTABLE{VTableHeader{nullptr, 8, 4}, debug_quoted};
constexpr core::fmt::FmtVTable I32_VTABLE{VTableHeader{nullptr, 4, 4}, debug_i32};

// Has static storage because the lasting record in message_args is built from its address.
const i32 SEVEN = 7;

// A copy of a record whose entries stay alive for the whole test run.
core::fmt::Arguments message_args() {
  // The one placeholder takes SEVEN, so the full text is "values differ by 7", which several rows
  // below repeat.
  static const core::fmt::format_args::Args<"values differ by {}"> m{
      core::fmt::format_args::arg(&SEVEN, core::fmt::num::display_i32)};
  return *m.get();
}

// Built on the first call. The lambdas capture nothing, so each creates its operands when it runs
// and the rows do not depend on one another.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"panic", [] { cp::panic("plain text"_s, QUON_HERE); }, "plain text"},
      {"panic_fmt",
       [] {
         core::fmt::Arguments a = message_args();
         cp::panic_fmt(&a, QUON_HERE);
       },
       "values differ by 7"},
      {"bounds", [] { cp::panic_bounds_check(10, 3, QUON_HERE); },
       "index out of bounds: the len is 3 but the index is 10"},
      {"slice start", [] { core::slice::index::slice_index_fail(9, 12, 5, QUON_HERE); },
       "range start index 9 out of range for slice of length 5"},
      {"slice order", [] { core::slice::index::slice_index_fail(4, 2, 5, QUON_HERE); },
       "slice index starts at 4 but ends at 2"},
      {"slice end", [] { core::slice::index::slice_index_fail(1, 6, 5, QUON_HERE); },
       "range end index 6 out of range for slice of length 5"},
      {"copy_from_slice",
       [] { core::slice::copy_from_slice::len_mismatch_fail(4, 3, QUON_HERE); },
       "copy_from_slice: source slice length (3) does not match destination slice length (4)"},
      {"option unwrap", [] { core::option::unwrap_failed(QUON_HERE); },
       "called `Option::unwrap()` on a `None` value"},
      {"option expect", [] { core::option::expect_failed("config must be loaded"_s, QUON_HERE); },
       "config must be loaded"},
      {"result unwrap",
       [] {
         // The error operand travels as a data pointer plus a vtable, and its quoted form is
         // appended after the message and a colon.
         Str e = "gone"_s;
         core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value"_s,
                                     DynRef<core::fmt::FmtVTable>{&e, &QUOTED_VTABLE}, QUON_HERE);
       },
       "called `Result::unwrap()` on an `Err` value: \"gone\""},
      {"borrowed", [] { core::cell::panic_already_borrowed(QUON_HERE); },
       "RefCell already borrowed"},
      {"mutably borrowed", [] { core::cell::panic_already_mutably_borrowed(QUON_HERE); },
       "RefCell already mutably borrowed"},
      {"ord violation", [] { core::slice::sort::shared::smallsort::panic_on_ord_violation(); },
       "user-provided comparison function does not correctly implement a total order"},
      {"const_panic_fmt first piece",
       [] {
         // Here the expected text stops before the placeholder: this entry point carries the first
         // literal piece and does not format the argument.
         core::fmt::Arguments a = message_args();
         cp::const_panic_fmt(&a);
       },
       "values differ by "},
      {"const_panic_fmt no pieces",
       [] {
         core::fmt::Arguments a{nullptr, 0, nullptr, 0, nullptr, 0};
         cp::const_panic_fmt(&a);
       },
       ""},
      {"assert eq",
       [] {
         // The null message leaves out the ": ..." part after "failed"; compare the next row,
         // which passes one.
         i32 l = 1, r = 2;
         cp::assert_failed_inner(cp::AssertKind::Eq, cp::DebugRef{&l, &I32_VTABLE},
                                 cp::DebugRef{&r, &I32_VTABLE}, nullptr, QUON_HERE);
       },
       "assertion `left == right` failed\n  left: 1\n right: 2"},
      {"assert ne with message",
       [] {
         // The same value goes in on both sides, as it would when an inequality assertion fails.
         i32 l = -3;
         core::fmt::Arguments m = message_args();
         cp::assert_failed<i32, i32, debug_i32, debug_i32>(cp::AssertKind::Ne, l, l, &m,
                                                           QUON_HERE);
       },
       "assertion `left != right` failed: values differ by 7\n  left: -3\n right: -3"},
      {"assert matches",
       [] {
         Str v = "abc"_s;
         cp::assert_matches_failed(cp::DebugRef{&v, &QUOTED_VTABLE}, "Some(\"x\") | None"_s,
                                   nullptr, QUON_HERE);
       },
       "assertion `left matches right` failed\n  left: \"abc\"\n right: Some(\"x\") | None"},
      {"assert matches with message",
       [] {
         // The pattern is passed as text and printed as it stands; nothing here matches 5 against
         // it.
         i32 v = 5;
         core::fmt::Arguments m = message_args();
         cp::assert_matches_failed(cp::DebugRef{&v, &I32_VTABLE}, "0..=4"_s, &m, QUON_HERE);
       },
       "assertion `left matches right` failed: values differ by 7\n  left: 5\n right: 0..=4"},
  };
  return all;
}

}  // namespace

TEST(PanicMessages, EachEntryPointCarriesItsExactText) {
  // One capture serves the whole table, so the state it keeps has to be handled between cases.
  test::PanicCapture cap;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // Without this reset the count would add up over the rows, and the check for exactly one call
    // would fail from the second row on.
    cap.record.calls = 0;
    // The text is checked twice, as caught here and as stored in the record below, so the two
    // paths cannot drift apart unnoticed.
    EXPECT_EQ(cap.caught_text(c.raise), c.expected);
    EXPECT_EQ(cap.record.calls, 1);
    EXPECT_EQ(cap.record.text, c.expected);
    EXPECT_TRUE(cap.record.can_unwind);
    // Catching the panic must bring the count back to zero, or the next case would start with a
    // panic still counted.
    EXPECT_EQ(quon::std::panicking::panic_count::get_count(), 0u);
  }
}

TEST(PanicMessages, TrackedLocationIsTheCallers) {
  test::PanicCapture cap;
  // Taken once and kept, so the recorded line can be compared with the very location that was
  // passed in.
  const Location* here = QUON_HERE;
  cap.caught_text([&] { cp::panic_bounds_check(1, 0, here); });
  // The file name is a pointer with a length, so the string is built from both and needs no
  // terminator.
  EXPECT_EQ(cap.record.file, std::string(here->file.ptr, here->file.len));
  EXPECT_EQ(cap.record.line, here->line);
  // Looks for the file name alone, because the directories in front of it can differ between
  // builds.
  EXPECT_NE(cap.record.file.find("messages_test.cpp"), std::string::npos);
}

TEST(PanicMessages, ConstantFamily) {
  namespace pc = cp::panic_const;
  // These functions share one signature and take nothing but the location, so a table of plain
  // function pointers is enough.
  struct ConstCase {
    void (*f)(const Location*);
    const char* text;
  };
  const ConstCase table[] = {
      {pc::panic_const_add_overflow, "attempt to add with overflow"},
      {pc::panic_const_sub_overflow, "attempt to subtract with overflow"},
      {pc::panic_const_mul_overflow, "attempt to multiply with overflow"},
      {pc::panic_const_div_overflow, "attempt to divide with overflow"},
      {pc::panic_const_rem_overflow, "attempt to calculate the remainder with overflow"},
      {pc::panic_const_neg_overflow, "attempt to negate with overflow"},
      {pc::panic_const_shl_overflow, "attempt to shift left with overflow"},
      {pc::panic_const_shr_overflow, "attempt to shift right with overflow"},
      {pc::panic_const_div_by_zero, "attempt to divide by zero"},
      {pc::panic_const_rem_by_zero, "attempt to calculate the remainder with a divisor of zero"},
      {pc::panic_const_coroutine_resumed, "coroutine resumed after completion"},
      {pc::panic_const_coroutine_resumed_panic, "coroutine resumed after panicking"},
      {pc::panic_const_coroutine_resumed_drop, "coroutine resumed after async drop"},
      {pc::panic_const_async_fn_resumed, "`async fn` resumed after completion"},
      {pc::panic_const_async_fn_resumed_panic, "`async fn` resumed after panicking"},
      {pc::panic_const_async_fn_resumed_drop, "`async fn` resumed after async drop"},
      {pc::panic_const_async_gen_fn_resumed, "`async gen fn` resumed after completion"},
      {pc::panic_const_async_gen_fn_resumed_panic, "`async gen fn` resumed after panicking"},
      {pc::panic_const_async_gen_fn_resumed_drop, "`async gen fn` resumed after async drop"},
      {pc::panic_const_gen_fn_none, "`gen fn` should just keep returning `None` after completion"},
      {pc::panic_const_gen_fn_none_panic,
       "`gen fn` should just keep returning `None` after panicking"},
      {pc::panic_const_gen_fn_none_drop, "`gen fn` resumed after async drop"},
  };
  test::PanicCapture cap;
  for (const ConstCase& c : table) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cap.caught_text([&] { c.f(QUON_HERE); }), c.text);
  }
}

// Non-unwinding panics run the hook (here the default one) and then abort.
TEST(PanicMessagesDeathTest, NonUnwindingEntryPointsPrintAndAbort) {
  // The threadsafe style starts the test binary afresh for each child instead of continuing from a
  // bare fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 0x1003 is three past a multiple of 8. The alignment is passed as 8 and printed in hexadecimal
  // as 0x8.
  EXPECT_DEATH(cp::panic_misaligned_pointer_dereference(8, 0x1003, QUON_HERE),
               "misaligned pointer dereference: address must be a multiple of 0x8 but is "
               "0x1003\n.*thread caused non-unwinding panic. aborting.");
  EXPECT_DEATH(cp::panic_null_pointer_dereference(QUON_HERE),
               "null pointer dereference occurred\n.*non-unwinding panic");
  // The low half comes first in the initializer. Its leading zero must be printed because the high
  // half is not zero: 0xf followed by 0123456789abcdef.
  EXPECT_DEATH(cp::panic_invalid_enum_construction(U128{0x0123456789abcdefull, 0xfull}, QUON_HERE),
               "trying to construct an enum from an invalid value "
               "0xf0123456789abcdef\n.*non-unwinding panic");
  EXPECT_DEATH(cp::panic_cannot_unwind(),
               "panic in a function that cannot unwind\n.*non-unwinding panic");
  // No backtrace for this one, hence no note either.
  EXPECT_DEATH(cp::panic_in_cleanup(),
               "panic in a destructor during cleanup\nthread caused non-unwinding panic");
  // The \".*\" before the closing words leaves room for other output between the message and the
  // abort notice.
  EXPECT_DEATH(cp::panic_nounwind("stop here"_s), "stop here\n.*non-unwinding panic");
}

TEST(PanicMessages, NonUnwindingFlagsReachTheHook) {
  // Run in a child: the panic aborts after the hook has recorded what it saw.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The parent sees the child's exit and its standard error but not its memory, so a record filled
  // in the child would be lost. The hook prints the flags instead, and the pattern also requires
  // the abort notice to start on the next line.
  EXPECT_DEATH(
      {
        test::PanicCapture cap;
        quon::std::panicking::set_hook(quon::std::panicking::make_hook([](const quon::std::panic::PanicHookInfo* i) {
          fprintf(stderr, "can_unwind=%d force_no_backtrace=%d\n", i->can_unwind,
                  i->force_no_backtrace);
        }));
        cp::panic_nounwind_nobacktrace("x"_s);
      },
      "can_unwind=0 force_no_backtrace=1\nthread caused non-unwinding panic");
}

TEST(PanicMessages, PanicInfoDisplaysLocationAndMessage) {
  // A made-up location, so the expected text does not change when this file is edited.
  static const Location loc{"lib/a.q"_s, 12, 30};
  core::fmt::Arguments m = message_args();
  core::panic::PanicInfo info{&m, &loc, true, false};
  alloc::string::String out;
  // The brackets show where the nested output begins and ends, so extra text or a trailing newline
  // from display_panic_info would break the comparison.
  core::fmt::format_args::Args<"[{}]"> a{
      core::fmt::format_args::arg(&info, core::panic::panic_info::display_panic_info)};
  // Fatal, because text left by a failed write would not be worth comparing.
  ASSERT_EQ(core::fmt::write(out.as_write(), a.get()), core::fmt::Result::Ok);
  EXPECT_TRUE(out.as_str() == "[panicked at lib/a.q:12:30:\nvalues differ by 7]"_s);
}
