/*
 * Checks Vec's element order, growth, ownership and bounds panics. Tests that care about lifetimes
 * store Tracked values, whose constructors and destructor keep one shared count of live instances.
 * The fixture resets that count before a test and requires zero after it, so a leak or a double
 * drop fails even a test that does not look at the count itself. Capacities are compared with
 * exact numbers wherever the growth policy is the subject.
 */
#include "alloc/vec.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/panic_capture.h"

namespace {

using quon::u32;
using quon::u8;
using quon::usize;
using quon::Vec;
using quon::Slice;
using quon::Option;
using quon::Location;
using quon::operator""_s;

// Counts live instances so tests can see every element dropped exactly once.
struct Tracked {
  // Shared by all instances, so temporaries and moved-from objects count too until they are
  // destroyed.
  static inline int live = 0;
  int v;
  explicit Tracked(int x) : v(x) { ++live; }
  Tracked(const Tracked& o) : v(o.v) { ++live; }
  // A move also adds one: the source is still an object whose destructor will run and take one
  // away.
  Tracked(Tracked&& o) noexcept : v(o.v) { ++live; }
  ~Tracked() { --live; }
};

class VecTest : public testing::Test {
 protected:
  void SetUp() override { Tracked::live = 0; }
  // Runs after the test body, when its local vectors are gone, so whatever is still counted was
  // never dropped and a negative count means something was dropped twice.
  void TearDown() override { EXPECT_EQ(Tracked::live, 0) << "elements leaked or double-dropped"; }
};

TEST_F(VecTest, PushPopIndexKeepOrder) {
  Vec<u32> v;
  for (u32 i = 0; i < 100; ++i) v.push(i * 3);
  EXPECT_EQ(v.len(), 100u);
  // The capacity starts at 4 for u32 and doubles: 4, 8, 16, 32, 64, 128. The last element is 99 *
  // 3 = 297.
  EXPECT_EQ(v.capacity(), 128u);
  EXPECT_EQ(v[0], 0u);
  EXPECT_EQ(v[99], 297u);
  v[1] = 7;
  EXPECT_EQ(v.as_slice()[1], 7u);
  Option<u32> last = v.pop();
  ASSERT_TRUE(last.is_some());
  EXPECT_EQ(*last, 297u);
  EXPECT_EQ(v.len(), 99u);
  Vec<u32> empty;
  EXPECT_TRUE(empty.pop().is_none());
}

TEST_F(VecTest, ElementsAreDroppedByTruncateClearAndTheDestructor) {
  {
    Vec<Tracked> v;
    // Each temporary is moved from and destroyed within the statement, so just the ten stored
    // elements remain counted.
    for (int i = 0; i < 10; ++i) v.push(Tracked(i));
    EXPECT_EQ(Tracked::live, 10);
    v.truncate(6);
    EXPECT_EQ(Tracked::live, 6);
    v.truncate(8);  // longer than the vector: nothing happens
    EXPECT_EQ(v.len(), 6u);
    {
      // pop moves the element out, so it stays alive in t until the inner block ends; the count is
      // read after that.
      Option<Tracked> t = v.pop();
      EXPECT_EQ(t->v, 5);
    }
    EXPECT_EQ(Tracked::live, 5);
    v.clear();
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_GE(v.capacity(), 10u);  // clear keeps the buffer
    // Leaves one element behind, so the vector's destructor has something to drop.
    v.push(Tracked(1));
  }
}

TEST_F(VecTest, MovesHandOverTheBufferAndCloneCopies) {
  Vec<Tracked> a;
  a.push(Tracked(1));
  a.push(Tracked(2));
  const Tracked* buf = a.as_ptr();
  // The buffer itself changes hands: no element is moved or copied, and the count stays at 2.
  Vec<Tracked> b = ::std::move(a);
  EXPECT_EQ(b.as_ptr(), buf);
  EXPECT_EQ(a.len(), 0u);
  EXPECT_EQ(a.capacity(), 0u);
  EXPECT_EQ(Tracked::live, 2);
  Vec<Tracked> c = b.clone();
  EXPECT_EQ(Tracked::live, 4);
  EXPECT_NE(c.as_ptr(), b.as_ptr());
  // A clone is sized to the length of 2, whatever capacity the source has.
  EXPECT_EQ(c.capacity(), 2u);
  EXPECT_EQ(c[1].v, 2);
  // Without dropping c's old elements first the count would stay at 4.
  c = ::std::move(b);  // drops c's own two elements
  EXPECT_EQ(Tracked::live, 2);
}

TEST_F(VecTest, ExtendFromSliceCopiesAndGrowsOnce) {
  Vec<u8> v;
  const u8 bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  v.extend_from_slice(Slice<const u8>{bytes, 3});
  EXPECT_EQ(v.capacity(), 8u);
  // 3 + 11 = 14 elements do not fit in 8, and doubling to 16 is enough. The last one, v[13], is
  // bytes[10] = 11.
  v.extend_from_slice(Slice<const u8>{bytes, 11});
  EXPECT_EQ(v.len(), 14u);
  EXPECT_EQ(v.capacity(), 16u);
  EXPECT_EQ(v[13], 11u);
  Vec<Tracked> t;
  Tracked items[] = {Tracked(4), Tracked(5)};
  t.extend_from_slice(Slice<const Tracked>{items, 2});
  EXPECT_EQ(t[1].v, 5);
  // Two in the array and two copies in the vector: the source elements are left in place.
  EXPECT_EQ(Tracked::live, 4);
}

TEST_F(VecTest, TryReserveReportsWithoutChangingTheVector) {
  Vec<u32> v;
  v.push(9);
  // One element plus 0x20000000 more, at 4 bytes each, is 2^31 + 4 bytes, above the largest
  // allocation. The failed call must leave both buffer and contents alone.
  auto r = v.try_reserve(0x20000000u);
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(r.err().is_capacity_overflow());
  EXPECT_EQ(v.capacity(), 4u);
  EXPECT_EQ(v[0], 9u);
  // The exact form gives 1 + 10 = 11, without rounding up.
  ASSERT_TRUE(v.try_reserve_exact(10).is_ok());
  EXPECT_EQ(v.capacity(), 11u);
  v.push(10);
  EXPECT_EQ(v.len(), 2u);
}

TEST_F(VecTest, IndexOutOfBoundsPanics) {
  quon::test::PanicCapture cap;
  Vec<u32> v;
  v.push(1);
  EXPECT_EQ(cap.caught_text([&] { (void)v[1]; }),
            "index out of bounds: the len is 1 but the index is 1");
  // Stands in for a caller's position: index() takes it as an argument, and the panic must carry
  // it instead of a place inside Vec.
  static constexpr Location here{"caller.q"_s, 3, 9};
  EXPECT_EQ(cap.caught_text([&] { (void)v.index(7, &here); }),
            "index out of bounds: the len is 1 but the index is 7");
  EXPECT_EQ(cap.record.file, "caller.q");
  // Elements are dropped while a panic unwinds through the vector's owner.
  EXPECT_EQ(cap.caught_text([] {
              // t lives inside the lambda, so the unwinding has to drop both elements before
              // caught_text returns; TearDown checks the count.
              Vec<Tracked> t;
              t.push(Tracked(1));
              t.push(Tracked(2));
              (void)t[2];
            }),
            "index out of bounds: the len is 2 but the index is 2");
}

}  // namespace
