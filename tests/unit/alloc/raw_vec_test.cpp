/*
 * Tests the untyped growth code beneath Vec: which capacity it chooses, which allocator call it
 * makes and how it fails. The buffer does not know its element type, so the element layout goes
 * with each request, and capacities turn into bytes through its size. Most tests record or fail
 * allocator calls and then compare the pointer and capacity. The limits assume a 32-bit usize,
 * where a block may not exceed 2^31 minus its alignment.
 */
#include "alloc/raw_vec.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "support/malloc_spy.h"
#include "support/panic_capture.h"
#include "alloc/vec.h"

namespace {

using quon::u32;
using quon::u64;
using quon::u8;
using quon::usize;
using quon::Layout;
using quon::Vec;
using quon::alloc::raw_vec::RawVecInner;
using quon::alloc::collections::TryReserveError;
using quon::alloc::collections::TryReserveErrorKind;
using quon_test::AllocCall;
using quon_test::MallocSpy;

// A buffer of one element layout, released at the end of the test.
struct Buf {
  // Must be the layout passed to every call on raw, because the destructor frees the block with
  // it.
  Layout elem;
  RawVecInner raw;
  explicit Buf(Layout e) : elem(e), raw(RawVecInner::new_in(e.align)) {}
  ~Buf() { raw.deallocate(elem); }
  usize cap() const { return raw.capacity(elem.size); }
};

struct GrowthCase {
  Layout elem;
  // Both figures are bytes, that is, capacity times element size.
  usize first_bytes;   // requested by the first push
  usize second_bytes;  // by the push that finds it full
};

TEST(RawVec, FirstPushTakesTheMinimumCapacityThenDoubles) {
  // The first growth gives 8 elements at size 1, 4 at sizes 4 and 1024, and 1 at the two larger
  // sizes. The rows 1024 and 1025 sit on either side of that last step: 4 x 1024 = 4096, but 1 x
  // 1025 = 1025.
  const GrowthCase cases[] = {
      {{1, 1}, 8, 16},
      {{4, 4}, 16, 32},
      {{1024, 8}, 4096, 8192},
      {{1025, 1}, 1025, 2050},
      {{2000, 8}, 2000, 4000},
  };
  for (const GrowthCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "element size " << c.elem.size);
    Buf b(c.elem);
    EXPECT_EQ(b.cap(), 0u);
    EXPECT_EQ(b.raw.ptr, reinterpret_cast<void*>(c.elem.align));  // dangling
    {
      MallocSpy spy;
      b.raw.grow_one(c.elem);
      ASSERT_EQ(spy.count(), 1u);
      EXPECT_EQ(spy[0].kind, AllocCall::Malloc);
      EXPECT_EQ(spy[0].size, c.first_bytes);
    }
    EXPECT_EQ(b.cap() * c.elem.size, c.first_bytes);
    void* first = b.raw.ptr;
    {
      MallocSpy spy;
      // The buffer is full again in the sense of grow_one, which doubles the capacity without
      // being told a length.
      b.raw.grow_one(c.elem);
      ASSERT_EQ(spy.count(), 1u);
      EXPECT_EQ(spy[0].kind, AllocCall::Realloc);
      EXPECT_EQ(spy[0].ptr, first);
      EXPECT_EQ(spy[0].size, c.second_bytes);
    }
    EXPECT_EQ(b.cap() * c.elem.size, c.second_bytes);
  }
}

TEST(RawVec, ReserveTakesTheLargerOfDoubleAndRequired) {
  const Layout elem{4, 4};
  Buf b(elem);
  // The arguments are the current length and the number of extra elements. Three are needed, but
  // the minimum for this size is 4.
  b.raw.reserve(0, 3, elem);
  EXPECT_EQ(b.cap(), 4u);  // minimum
  b.raw.reserve(4, 1, elem);
  EXPECT_EQ(b.cap(), 8u);  // doubled
  // 8 + 100 = 108 is more than twice 8, so the exact need is taken.
  b.raw.reserve(8, 100, elem);
  EXPECT_EQ(b.cap(), 108u);  // required beats double
  void* p = b.raw.ptr;
  // 50 + 58 is exactly the capacity of 108, the largest request that fits without growing.
  b.raw.reserve(50, 58, elem);  // fits: nothing happens
  EXPECT_EQ(b.cap(), 108u);
  EXPECT_EQ(b.raw.ptr, p);
}

TEST(RawVec, ExactReservationNeitherDoublesNorRoundsUp) {
  const Layout elem{1, 1};
  Buf b(elem);
  // The amortized path would raise this to the minimum of 8; the exact one stays at 3, and the
  // next request gives 4 instead of 6.
  ASSERT_TRUE(b.raw.try_reserve_exact(0, 3, elem).is_ok());
  EXPECT_EQ(b.cap(), 3u);
  ASSERT_TRUE(b.raw.try_reserve_exact(3, 1, elem).is_ok());
  EXPECT_EQ(b.cap(), 4u);
  ASSERT_TRUE(b.raw.try_reserve(4, 1, elem).is_ok());
  EXPECT_EQ(b.cap(), 8u);
}

TEST(RawVec, ReservationErrorsAndTheirKinds) {
  struct Case {
    Layout elem;
    usize len, additional;
    bool exact;
    TryReserveError expected;
  };
  const usize MAX = usize(-1);
  // The 0x1fffffff row asks for 0x7ffffffc bytes, exactly the limit for alignment 4, so it does
  // reach the allocator. One element more is 2^31 and overflows. In the {3, 4} row padding
  // matters: 0x20000000 elements of 3 bytes would fit, but at a stride of 4 they need 2^31 bytes.
  const Case cases[] = {
      {{1, 1}, 1, MAX, false, TryReserveError::capacity_overflow()},  // len + additional wraps
      {{1, 1}, 0, 0x80000000u, false, TryReserveError::capacity_overflow()},
      {{1, 1}, 0, 0x80000000u, true, TryReserveError::capacity_overflow()},
      {{4, 4}, 0, 0x20000000u, false, TryReserveError::capacity_overflow()},  // 2^31 bytes
      {{4, 4}, 0, 0x1fffffffu, true, TryReserveError::alloc_error({0x7ffffffcu, 4})},
      {{16, 16}, 0, 0x08000000u, true, TryReserveError::capacity_overflow()},  // > 2^31 - 16
      {{3, 4}, 0, 0x20000000u, true, TryReserveError::capacity_overflow()},  // stride 4
      {{0, 1}, 5, MAX, false, TryReserveError::capacity_overflow()},  // zero-sized
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "elem " << c.elem.size << "/" << c.elem.align << " len "
                                    << c.len << " + " << c.additional << (c.exact ? " exact" : ""));
    Buf b(c.elem);
    // Done before the spy starts, so this allocation is neither counted nor made to fail.
    b.raw.reserve(0, c.len, c.elem);  // room for the existing elements
    MallocSpy spy;
    spy.fail_next(1);  // a request that reaches the allocator fails
    auto r = c.exact ? b.raw.try_reserve_exact(c.len, c.additional, c.elem)
                     : b.raw.try_reserve(c.len, c.additional, c.elem);
    // Saved before the checks run, since they may allocate as well.
    usize calls = spy.count();
    // Overflow rows never use up the armed failure; clearing it keeps it from hitting a later,
    // unrelated allocation.
    spy.fail_next(0);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.err(), c.expected);
    EXPECT_EQ(r.err().kind(), c.expected.is_capacity_overflow()
                                  ? TryReserveErrorKind::CapacityOverflow
                                  : TryReserveErrorKind::AllocError);
    // Capacity overflow never reaches the allocator.
    EXPECT_EQ(calls, c.expected.is_capacity_overflow() ? 0u : 1u);
  }
}

TEST(RawVec, FailedGrowthLeavesTheBufferAsItWas) {
  const Layout elem{8, 8};
  Buf b(elem);
  b.raw.reserve(0, 5, elem);
  // Index 4 is the last of the 5 elements, so its value shows whether the end of the block
  // survives.
  static_cast<u64*>(b.raw.ptr)[4] = 0x1122334455667788ull;
  // A snapshot of pointer and capacity. Copying does not duplicate the block, and releasing it is
  // left to Buf.
  RawVecInner before = b.raw;
  {
    MallocSpy spy;
    spy.fail_next(1);
    auto r = b.raw.try_reserve(5, 1, elem);
    ASSERT_TRUE(r.is_err());
    // Growing from 5 doubles to 10 elements of 8 bytes, so the error names the 80 bytes that were
    // refused.
    EXPECT_EQ(r.err(), TryReserveError::alloc_error({80, 8}));
  }
  EXPECT_EQ(b.raw.cap, before.cap);
  EXPECT_EQ(b.raw.ptr, before.ptr);
  EXPECT_EQ(static_cast<u64*>(b.raw.ptr)[4], 0x1122334455667788ull);
  ASSERT_TRUE(b.raw.try_reserve(5, 1, elem).is_ok());
  EXPECT_EQ(b.cap(), 10u);
  EXPECT_EQ(static_cast<u64*>(b.raw.ptr)[4], 0x1122334455667788ull);
}

// Over-aligned elements grow through a fresh block and a copy: the copy must take the whole
// old block, whose size the buffer works out from its capacity.
TEST(RawVec, OverAlignedGrowthCopiesEveryOldElement) {
  const Layout elem{16, 16};
  Buf b(elem);
  b.raw.reserve(0, 4, elem);
  ASSERT_EQ(b.cap(), 4u);
  auto* bytes = static_cast<u8*>(b.raw.ptr);
  // Four elements of 16 bytes, filled with 1 to 64. Every byte differs and none is zero, so a
  // short or shifted copy shows up.
  for (int i = 0; i < 64; ++i) bytes[i] = u8(i + 1);
  void* old = b.raw.ptr;
  {
    MallocSpy spy;
    b.raw.grow_one(elem);
    ASSERT_EQ(spy.count(), 2u);
    EXPECT_EQ(spy[0].kind, AllocCall::PosixMemalign);
    EXPECT_EQ(spy[0].size, 128u);
    EXPECT_EQ(spy[0].align, 16u);
    EXPECT_EQ(spy[1].kind, AllocCall::Free);
    EXPECT_EQ(spy[1].ptr, old);
  }
  EXPECT_EQ(b.cap(), 8u);
  // Growth moved the block, so the old pointer must not be used any more.
  bytes = static_cast<u8*>(b.raw.ptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], u8(i + 1)) << "byte " << i;
}

TEST(RawVec, ZeroSizedElementsNeverAllocate) {
  const Layout elem{0, 1};
  MallocSpy spy;
  auto r = RawVecInner::try_allocate_in(1000, false, elem);
  ASSERT_TRUE(r.is_ok());
  // Elements without size need no memory, so the capacity is the largest usize whatever count was
  // requested.
  EXPECT_EQ(r.value().capacity(0), usize(-1));
  // The capacity is already the maximum, so a call to grow can only mean that the length
  // overflowed.
  EXPECT_TRUE(r.value().grow_amortized(0, 1, elem).is_err());
  EXPECT_TRUE(r.value().grow_exact(0, 1, elem).is_err());
  r.value().deallocate(elem);
  EXPECT_EQ(spy.count(), 0u);
}

TEST(RawVec, AllocateInZeroedAndSized) {
  {
    MallocSpy spy;
    // The second argument asks for zeroed memory, which is served by calloc. The count is kept as
    // given: 10 elements of 4 bytes, 40 in total.
    auto r = RawVecInner::try_allocate_in(10, true, Layout{4, 4});
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r.value().cap, 10u);
    ASSERT_EQ(spy.count(), 1u);
    EXPECT_EQ(spy[0].kind, AllocCall::Calloc);
    EXPECT_EQ(spy[0].size, 40u);
    // No Buf owns this buffer, so it has to be released by hand.
    r.value().deallocate(Layout{4, 4});
  }
  auto none = RawVecInner::try_allocate_in(0, false, Layout{4, 4});
  ASSERT_TRUE(none.is_ok());
  EXPECT_EQ(none.value().cap, 0u);
  // With nothing allocated, the pointer is the alignment itself used as an address: non-null and
  // aligned, but not to be read.
  EXPECT_EQ(none.value().ptr, reinterpret_cast<void*>(4));
  // 0x40000000 elements of 2 bytes make 2^31 bytes, just over the limit.
  auto huge = RawVecInner::try_allocate_in(0x40000000u, false, Layout{2, 2});
  ASSERT_TRUE(huge.is_err());
  EXPECT_TRUE(huge.err().is_capacity_overflow());
}

TEST(RawVec, InfallibleReserveOverflowPanicsAndLeavesTheVectorUsable) {
  quon::test::PanicCapture cap;
  Vec<u32> v;
  v.push(1);
  Vec<u8> b;
  b.push(2);
  // With one element present, 0x20000001 elements of 4 bytes would be needed, which is more than
  // 2^31 bytes. In the byte vector below, 1 + the largest usize wraps around.
  EXPECT_EQ(cap.caught_text([&] { v.reserve(0x20000000u); }), "capacity overflow");
  EXPECT_EQ(cap.record.file, "library/alloc/raw_vec.cpp");
  EXPECT_EQ(cap.caught_text([&] { b.reserve(usize(-1)); }), "capacity overflow");
  EXPECT_EQ(cap.caught_text([&] { v.reserve_exact(0x20000000u); }), "capacity overflow");
  EXPECT_EQ(cap.record.calls, 3);
  // The first push made room for 4, so the fifth element forces a real growth after the panics and
  // shows that the vector still works.
  for (u32 i = 2; i <= 5; ++i) v.push(i);
  EXPECT_EQ(v.len(), 5u);
  EXPECT_EQ(v[0], 1u);
  EXPECT_EQ(v[4], 5u);
  EXPECT_EQ(b[0], 2u);
}

// The push runs in a child process, which the abort ends without stopping the other tests. The 16
// bytes in the message are the minimum of 4 elements times 4 bytes.
TEST(RawVecDeathTest, InfallibleAllocationFailureAborts) {
  EXPECT_EXIT(
      {
        Vec<u32> v;
        MallocSpy spy;
        spy.fail_next(1);
        v.push(1);
      },
      testing::KilledBySignal(SIGABRT), "^memory allocation of 16 bytes failed\n$");
}

}  // namespace
