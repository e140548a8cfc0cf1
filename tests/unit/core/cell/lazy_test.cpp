// The single-threaded lazy cell: the function runs once, on first use only; a panicking
// or self-forcing function poisons the cell for good.
#include "core/cell/lazy.h"

#include <gtest/gtest.h>

#include "support/panic_capture.h"

using quon::operator""_s;
using quon::core::cell::LazyCell;

namespace {
// Counts the runs of compute. The result is ten times the run number, so a second run would give
// 20 instead of 10.
int g_runs = 0;
int compute() { return ++g_runs * 10; }
// constinit demands constant initialisation, so the cell is ready before any code runs and compute
// is not called at startup.
constinit LazyCell<int> LAZY{compute};
}  // namespace

// LAZY keeps its value for the whole process, so nothing may force it before this test.
TEST(LazyCell, ComputesOnFirstUseOnly) {
  EXPECT_EQ(LAZY.get(), nullptr);
  EXPECT_EQ(g_runs, 0);
  EXPECT_EQ(LAZY.force(), 10);
  EXPECT_EQ(*LAZY, 10);
  EXPECT_EQ(g_runs, 1);
  ASSERT_NE(LAZY.get(), nullptr);
  EXPECT_FALSE(LAZY.is_poisoned());
}

TEST(LazyCell, PanickingOrSelfForcingFunctionPoisonsForGood) {
  constexpr const char* POISONED = "LazyCell instance has previously been poisoned";
  quon::test::PanicCapture cap;

  LazyCell<int> failing{[]() -> int { quon::core::panicking::panic("no value"_s, QUON_HERE); }};
  EXPECT_EQ(cap.caught_text([&] { (void)failing.force(); }), "no value");
  EXPECT_TRUE(failing.is_poisoned());
  // The second call reports the poisoning, not "no value", so the function was not run again.
  EXPECT_EQ(cap.caught_text([&] { (void)failing.force(); }), POISONED);
  EXPECT_EQ(cap.caught_text([&] { (void)*failing; }), POISONED);

  // A lambda that captures cannot become a plain function pointer, so the cell is reached through
  // a static. The inner force() finds it already in use and panics.
  static LazyCell<int>* self = nullptr;
  LazyCell<int> reentrant{[]() -> int { return self->force() + 1; }};
  self = &reentrant;
  EXPECT_EQ(cap.caught_text([&] { (void)reentrant.force(); }), POISONED);
  EXPECT_EQ(reentrant.get(), nullptr);
}
