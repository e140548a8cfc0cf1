/*
 * Checks which C allocation call a request turns into, using a MallocSpy that records calls and
 * can script failures. An alignment within both the size and MIN_ALIGN gets malloc or calloc;
 * other requests go to posix_memalign, where clearing and resizing take extra steps. Blocks carry
 * no visible record of their shape, so callers pass size and alignment again on release, and after
 * a resize the new size counts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "alloc/alloc.h"
#include "support/malloc_spy.h"

// ---- the alignment rule ---------------------------------------------------------------

namespace {

using quon::usize;
using quon_test::AllocCall;
using quon_test::MallocSpy;

struct AllocCase {
  usize size, align;
  AllocCall::Kind kind;
  usize expected_align;  // what posix_memalign receives
};

TEST(SystemAlloc, AlignmentRuleChoosesThePlainOrTheAlignedPath) {
  const AllocCase cases[] = {
      {3, 4, AllocCall::PosixMemalign, 4},  // alignment above the size
      {16, 8, AllocCall::Malloc, 0},
      {64, 16, AllocCall::PosixMemalign, 16},  // above MIN_ALIGN
      {2, 1, AllocCall::Malloc, 0},
      {8, 8, AllocCall::Malloc, 0},
      {1, 2, AllocCall::PosixMemalign, 4},  // raised to the pointer size
      {4096, 4096, AllocCall::PosixMemalign, 4096},
  };
  for (const AllocCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " align " << c.align);
    // Declared outside the inner block so that the first spy can end there; the second one starts
    // with an empty record and sees just the release.
    void* p;
    {
      MallocSpy spy;
      p = __quon_alloc(c.size, c.align);
      // An ASSERT, since the lines after it index the first record.
      ASSERT_EQ(spy.count(), 1u);
      EXPECT_EQ(spy[0].kind, c.kind);
      EXPECT_EQ(spy[0].size, c.size);
      // malloc takes no alignment, so the 0 in those rows is not compared.
      if (c.kind == AllocCall::PosixMemalign) {
        EXPECT_EQ(spy[0].align, c.expected_align);
      }
    }
    ASSERT_NE(p, nullptr);
    // Checked against the requested alignment, not the one passed down: for {1, 2} the block is a
    // multiple of 4, which also satisfies 2.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.align, 0u);
    MallocSpy spy;
    __quon_dealloc(p, c.size, c.align);
    ASSERT_EQ(spy.count(), 1u);
    EXPECT_EQ(spy[0].kind, AllocCall::Free);
    EXPECT_EQ(spy[0].ptr, p);
  }
}

TEST(SystemAlloc, ZeroedAllocationUsesCallocOrClearsTheAlignedBlock) {
  {
    MallocSpy spy;
    void* p = __quon_alloc_zeroed(24, 8);
    ASSERT_EQ(spy.count(), 1u);
    EXPECT_EQ(spy[0].kind, AllocCall::Calloc);
    EXPECT_EQ(spy[0].size, 24u);
    __quon_dealloc(p, 24, 8);
  }
  // An aligned block comes from posix_memalign, which does not clear: dirty a block,
  // free it, and ask for one of the same shape again.
  for (int round = 0; round < 4; ++round) {
    MallocSpy spy;
    auto* p = static_cast<unsigned char*>(__quon_alloc_zeroed(256, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(spy[0].kind, AllocCall::PosixMemalign);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(p[i], 0) << "byte " << i;
    // The fill stays behind in the freed block, so a later round that gets the same memory back
    // fails at byte 0 if the clearing is skipped. The heap need not hand the same block out again,
    // hence several rounds.
    memset(p, 0xAB, 256);
    __quon_dealloc(p, 256, 64);
  }
}

TEST(SystemAlloc, ReallocWithinMinAlignUsesRealloc) {
  void* p = __quon_alloc(4, 8);  // aligned path: 8 > 4
  ASSERT_NE(p, nullptr);
  memcpy(p, "abcd", 4);
  MallocSpy spy;
  // POSIX allows a posix_memalign block to be passed to realloc, so the way p was obtained does
  // not matter. The old size of 4 does not decide the path either, since 8 > 4 would have meant
  // the aligned one; the new size of 16 covers the alignment.
  void* q = __quon_realloc(p, 4, 8, 16);
  ASSERT_EQ(spy.count(), 1u);
  EXPECT_EQ(spy[0].kind, AllocCall::Realloc);
  EXPECT_EQ(spy[0].ptr, p);
  EXPECT_EQ(spy[0].size, 16u);
  EXPECT_EQ(memcmp(q, "abcd", 4), 0);
  __quon_dealloc(q, 16, 8);
}

TEST(SystemAlloc, ReallocAboveMinAlignCopiesIntoAFreshBlock) {
  void* p = __quon_alloc(4, 16);
  ASSERT_NE(p, nullptr);
  memcpy(p, "wxyz", 4);
  MallocSpy spy;
  // realloc promises no more than the default alignment, so 16 needs a new block, a copy and a
  // release.
  void* q = __quon_realloc(p, 4, 16, 16);
  ASSERT_EQ(spy.count(), 2u);
  EXPECT_EQ(spy[0].kind, AllocCall::PosixMemalign);
  EXPECT_EQ(spy[0].align, 16u);
  EXPECT_EQ(spy[0].size, 16u);
  // Free has to come last, because the 4 old bytes are copied out of p first.
  EXPECT_EQ(spy[1].kind, AllocCall::Free);
  EXPECT_EQ(spy[1].ptr, p);
  EXPECT_EQ(q, spy[0].result);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 16, 0u);
  EXPECT_EQ(memcmp(q, "wxyz", 4), 0);
  __quon_dealloc(q, 16, 16);
}

TEST(SystemAlloc, FailedAlignedReallocKeepsTheOldBlock) {
  auto* p = static_cast<char*>(__quon_alloc(32, 32));
  ASSERT_NE(p, nullptr);
  memcpy(p, "keep", 4);
  {
    MallocSpy spy;
    // The failure hits the request for the new 64-byte block. A null result leaves p with the
    // caller, so its bytes must survive and it is released below with its old size.
    spy.fail_next(1);
    EXPECT_EQ(__quon_realloc(p, 32, 32, 64), nullptr);
    EXPECT_EQ(spy.count(AllocCall::Free), 0u);
  }
  EXPECT_EQ(memcmp(p, "keep", 4), 0);
  __quon_dealloc(p, 32, 32);
}

TEST(SystemAlloc, AlignedShrinkCopiesOnlyTheNewSize) {
  auto* p = static_cast<char*>(__quon_alloc(64, 32));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) p[i] = char(i);
  MallocSpy spy;
  // The new block ends at an inaccessible page: copying the old 64 bytes would fault.
  spy.guard_next_aligned();
  // The copy length is the smaller of the two sizes, here 32 of 64.
  auto* q = static_cast<char*>(__quon_realloc(p, 64, 32, 32));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 32, 0u);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(q[i], char(i)) << "byte " << i;
  __quon_dealloc(q, 32, 32);
}

TEST(SystemAlloc, FailureIsNull) {
  MallocSpy spy;
  // One failure for each request below: malloc for (16, 8), posix_memalign for (16, 16), and
  // posix_memalign again for the zeroed one, which must notice the null before it clears 16 bytes.
  spy.fail_next(3);
  EXPECT_EQ(__quon_alloc(16, 8), nullptr);
  EXPECT_EQ(__quon_alloc(16, 16), nullptr);
  EXPECT_EQ(__quon_alloc_zeroed(16, 16), nullptr);
}

TEST(SystemAlloc, ShimMarkersAndSwitch) {
  // Nothing is checked here beyond linking and returning; the switch on the next line has its
  // value pinned to 0.
  __quon_no_alloc_shim_is_unstable_v2();
  EXPECT_EQ(__quon_alloc_error_handler_should_panic_v2(), 0);
}

}  // namespace
