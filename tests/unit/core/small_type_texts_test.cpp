// The fixed texts of the small core types, in one table: each row formats one value with
// its formatting function and options.
#include <gtest/gtest.h>

#include <atomic>

#include "core/any.h"
#include "core/cell/borrow_error.h"
#include "core/ffi/c_str.h"
#include "core/ffi/c_void.h"
#include "core/marker/variance.h"
#include "core/ops/range.h"
#include "core/ptr/alignment.h"
#include "core/slice/get_disjoint_mut_error.h"
#include "core/sync/atomic.h"
#include "support/test_sink.h"

using namespace quon_test;
namespace c = quon::core;

namespace {

// Drives one table through a single loop. The formatting functions take a const void pointer, so
// functions for unrelated types fit one row type, and the compiler can't check that a row's value
// has the type its function reads. The rows point at the locals declared here, which must outlive
// the loop.
TEST(SmallTypeTexts, DisplayAndDebugForms) {
  c::cell::BorrowError borrow;
  c::cell::BorrowMutError borrow_mut;
  c::slice::GetDisjointMutError oob = c::slice::GetDisjointMutError::IndexOutOfBounds;
  c::slice::GetDisjointMutError overlap = c::slice::GetDisjointMutError::OverlappingIndices;
  // The position shows up just for the interior kind: 17 ends both its display and debug texts,
  // while the 0 given to the unterminated error is never printed.
  c::ffi::c_str::FromBytesWithNulError interior{
      c::ffi::c_str::FromBytesWithNulError::Kind::InteriorNul, 17};
  c::ffi::c_str::FromBytesWithNulError unterminated{
      c::ffi::c_str::FromBytesWithNulError::Kind::NotNulTerminated, 0};
  c::ffi::c_str::FromBytesUntilNulError until;
  // The first word is the low half. {0x1234, 0} prints with 1234 as its last digits, and the
  // second id prints its second word ahead of the sixteen f digits. Both print all 32 digits,
  // leading zeros included.
  c::any::TypeId id{0x1234, 0};
  c::any::TypeId full{~0ull, 0xABCDEF0123456789ull};
  usize align8 = 8, align1 = 1;
  c::ops::range::RangeUsize range{3, 10};
  std::atomic<u32> counter{42};
  std::atomic<bool> flag{true};
  std::atomic<i64> big{-5};
  bool yes = true;
  // Width 36 puts 12 spaces before the 24 characters of "RefCell already borrowed". Longer texts
  // come out whole, and c_void is expected without padding although it is shorter.
  const Opts padded{.align = Alignment::Right, .width = 36};
  struct Row {
    FormatFn fn;
    // Null in the rows whose text depends on no value, such as the full range, unit and the
    // phantom lifetimes.
    const void* value;
    // Width works per type: a range applies it to each bound, so 3..10 with zero fill and width 3
    // gives 003..010, while the not-terminated error stays at its 35 characters under width 40.
    Opts options;
    const char* want;
  } rows[] = {
      {c::cell::display_borrow_error, &borrow, {}, "RefCell already mutably borrowed"},
      {c::cell::display_borrow_mut_error, &borrow_mut, padded,
       "            RefCell already borrowed"},
      {c::slice::display_get_disjoint_mut_error, &oob, {}, "an index is out of bounds"},
      {c::slice::display_get_disjoint_mut_error, &overlap, {}, "there were overlapping indices"},
      {c::ffi::c_str::display_from_bytes_with_nul_error, &interior, padded,
       "data provided contains an interior nul byte at byte position 17"},
      {c::ffi::c_str::display_from_bytes_with_nul_error,
       &unterminated,
       {.width = 40},
       "data provided is not nul terminated"},
      {c::ffi::c_str::display_from_bytes_until_nul_error,
       &until,
       {.width = 38},
       "data provided does not contain a nul  "},
      {c::ffi::c_str::debug_from_bytes_with_nul_error, &interior, {},
       "InteriorNul { position: 17 }"},
      {c::ffi::c_str::debug_from_bytes_with_nul_error, &interior, {.alternate = true},
       "InteriorNul {\n    position: 17,\n}"},
      {c::ffi::c_str::debug_from_bytes_with_nul_error, &unterminated, {}, "NotNulTerminated"},
      {c::ffi::c_str::debug_from_bytes_until_nul_error, &until, {.alternate = true},
       "FromBytesUntilNulError"},
      {c::any::debug_type_id, &id, {}, "TypeId(0x00000000000000000000000000001234)"},
      {c::any::debug_type_id, &full, padded, "TypeId(0xabcdef0123456789ffffffffffffffff)"},
      {c::ptr::alignment::debug_alignment, &align8, {}, "8 (1 << 3)"},
      {c::ptr::alignment::debug_alignment, &align1, {}, "1 (1 << 0)"},
      {c::ops::range::debug_range_full, nullptr, {}, ".."},
      {c::ops::range::debug_range_usize, &range, {}, "3..10"},
      {c::ops::range::debug_range_usize, &range, {.zero = true, .width = 3}, "003..010"},
      {c::ffi::debug_c_void, nullptr, padded, "c_void"},
      {c::marker::variance::debug_phantom_covariant_lifetime,
       nullptr,
       {},
       "PhantomCovariantLifetime"},
      {c::marker::variance::debug_phantom_invariant_lifetime,
       nullptr,
       {},
       "PhantomInvariantLifetime"},
      {c::marker::variance::debug_phantom_contravariant_lifetime,
       nullptr,
       {},
       "PhantomContravariantLifetime"},
      {c::sync::atomic::debug_atomic_u32, &counter, {}, "42"},
      {c::sync::atomic::debug_atomic_bool, &flag, {.width = 6}, "true  "},
      {c::sync::atomic::debug_atomic_i64, &big, {}, "-5"},
      {debug_bool, &yes, {.align = Alignment::Center, .width = 6}, " true "},
      {debug_unit, nullptr, {.width = 4}, "()  "},
  };
  for (const Row& r : rows) {
    // A new sink for each row, so that the comparison sees the text of that row alone.
    RecordingSink sink;
    Formatter f(sink.ref(), r.options.options());
    ASSERT_EQ(r.fn(r.value, &f), Result::Ok) << r.want;
    EXPECT_EQ(sink.out, r.want);
  }
  // Debug-hex flags reach an atomic's value.
  RecordingSink sink;
  Formatter f(sink.ref(), Opts{}.options());
  // Set on the formatter itself, after it was built from default options. 42 is 2 * 16 + 10, hence
  // 2A, with no 0x prefix.
  f.options.flags |= flags::DEBUG_UPPER_HEX;
  ASSERT_EQ(c::sync::atomic::debug_atomic_u32(&counter, &f), Result::Ok);
  EXPECT_EQ(sink.out, "2A");
}

}  // namespace
