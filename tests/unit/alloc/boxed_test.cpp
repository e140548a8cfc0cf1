/*
 * Checks that boxes own exactly one heap block and destroy its value once, whether the type is
 * known statically or reached through a table of function pointers. The tests record allocator
 * calls while a box is built, moved, replaced or dropped, then compare those calls with the
 * block's address. Ownership leaves a box through into_raw and must come back through from_raw, or
 * the block is never released.
 */
#include "alloc/boxed.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/malloc_spy.h"
#include "alloc/string.h"
#include "support/panic_capture.h"

namespace {

using namespace quon;
using quon_test::AllocCall;
using quon_test::MallocSpy;

struct alignas(16) Wide {
  static inline int drops = 0;
  int a, b;
  Wide(int x, int y) : a(x), b(y) {}
  ~Wide() { ++drops; }
};

TEST(Box, AllocatesWithTheTypesLayoutAndDropsOnce) {
  Wide::drops = 0;
  void* block;
  {
    MallocSpy spy;
    Box<Wide> b = Box<Wide>::make(1, 2);
    ASSERT_EQ(spy.count(), 1u);
    EXPECT_EQ(spy[0].kind, AllocCall::PosixMemalign);  // 16-byte alignment
    EXPECT_EQ(spy[0].align, 16u);
    block = b.get();
    EXPECT_EQ(b->b, 2);
    // The move hands over the pointer and leaves the source null, so two boxes leave this scope
    // but one Wide is destroyed.
    Box<Wide> moved = ::std::move(b);
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(moved.get(), block);
  }
  EXPECT_EQ(Wide::drops, 1);
}

TEST(Box, RawRoundTrip) {
  Box<int> b = Box<int>::make(5);
  int* raw = b.into_raw();
  EXPECT_EQ(b.get(), nullptr);
  Box<int> back = Box<int>::from_raw(raw);
  EXPECT_EQ(*back, 5);
}

int g_drops = 0;
void count_drop(void*) { ++g_drops; }

TEST(DynBox, DropsInPlaceThenFreesWithTheTablesLayout) {
  g_drops = 0;
  void* data;
  {
    DynBox<core::any::AnyVTable> b =
        DynBox<core::any::AnyVTable>::make(String::from("payload"_s),
                                           &core::any::any_vtable_of<String>);
    data = b.data();
    EXPECT_TRUE(core::any::is(b.get(), core::any::type_id_of<String>()));
    MallocSpy spy;
    b = DynBox<core::any::AnyVTable>::from_raw(core::any::AnyRef{nullptr, nullptr});
    // The String's own buffer, then the box itself.
    ASSERT_EQ(spy.count(AllocCall::Free), 2u);
    EXPECT_EQ(spy[1].ptr, data);
  }
  // A zero-sized value: the destructor runs, nothing is freed.
  static constexpr VTableHeader zero{&count_drop, 0, 4};
  // The address 4 is a non-null, 4-aligned placeholder for a value without storage; count_drop
  // ignores its argument, so nothing reads through it.
  MallocSpy spy;
  { auto z = DynBox<VTableHeader>::from_raw(DynRef<VTableHeader>{reinterpret_cast<void*>(4), &zero}); }
  EXPECT_EQ(g_drops, 1);
  EXPECT_EQ(spy.count(), 0u);
}

// The value's destructor is the owner's code and may panic; the box's block is still
// returned while that panic unwinds.
TEST(DynBox, BlockIsFreedWhenTheValuesDestructorPanics) {
  using quon::test::PanicsOnDrop;
  static constexpr core::any::AnyVTable table = core::any::any_vtable_of<PanicsOnDrop>;
  // into_raw gives up ownership, and raw.data keeps the block's address for comparison after the
  // box is gone.
  core::any::AnyRef raw =
      DynBox<core::any::AnyVTable>::make(PanicsOnDrop{"drop"}, &table).into_raw();
  quon::test::PanicCapture quiet;
  MallocSpy spy;
  EXPECT_EQ(quiet.caught_text([&] { AnyBox dropped = AnyBox::from_raw(raw); }), "drop");
  // The free is looked up by address, so other calls recorded during the unwind do not matter.
  bool freed = false;
  for (::std::size_t i = 0; i < spy.count(); ++i)
    if (spy[i].kind == AllocCall::Free && spy[i].ptr == raw.data) freed = true;
  EXPECT_TRUE(freed);
}

TEST(DynBox, OwnedCallable) {
  int calls = 0;
  auto f = [&calls](int x) { calls += x; return calls; };
  using Table = FnVTable<int, int>;
  // The closure captures calls by reference, so both calls add to the same counter: 3, then 3 + 4
  // = 7.
  DynBox<Table> b = DynBox<Table>::make(f, &alloc::boxed::fn_vtable_of<decltype(f), int, int>);
  EXPECT_EQ(b.vtable()->call(b.data(), 3), 3);
  EXPECT_EQ(b.vtable()->call(b.data(), 4), 7);
  AnyBox any = AnyBox::make(7, &core::any::any_vtable_of<int>);
}

}  // namespace
