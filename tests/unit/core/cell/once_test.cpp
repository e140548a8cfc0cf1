// The single-threaded write-once cell: what each operation sees in an empty and a filled
// cell, a panicking initialiser that leaves it empty, and an initialiser that fills the
// cell behind its own back.
#include "core/cell/once.h"

#include <gtest/gtest.h>

#include <string>

#include "support/panic_capture.h"

using quon::operator""_s;
using quon::core::cell::OnceCell;

TEST(OnceCell, OperationsOnEmptyAndFilledCells) {
  OnceCell<std::string> cell;
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_FALSE(cell.take().is_some());

  EXPECT_FALSE(cell.set("first").is_some());
  ASSERT_NE(cell.get(), nullptr);
  EXPECT_EQ(*cell.get(), "first");

  // A filled cell refuses and gives the value back; the initialiser is not run.
  auto refused = cell.set("second");
  ASSERT_TRUE(refused.is_some());
  EXPECT_EQ(*refused, "second");
  int runs = 0;
  EXPECT_EQ(cell.get_or_init([&] { ++runs; return std::string("third"); }), "first");
  EXPECT_EQ(runs, 0);

  *cell.get_mut() += "!";
  auto taken = cell.take();
  ASSERT_TRUE(taken.is_some());
  EXPECT_EQ(*taken, "first!");
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_EQ(cell.get_or_init([] { return std::string("again"); }), "again");
}

TEST(OnceCell, PanickingInitialiserLeavesTheCellEmptyForTheNextCaller) {
  quon::test::PanicCapture cap;
  OnceCell<int> cell;
  EXPECT_EQ(cap.caught_text([&] {
              (void)cell.get_or_init([]() -> int {
                quon::core::panicking::panic("no value"_s, QUON_HERE);
              });
            }),
            "no value");
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_EQ(cell.get_or_init([] { return 7; }), 7);
}

TEST(OnceCell, InitialiserThatFillsItsOwnCellPanicsAndKeepsTheInnerValue) {
  quon::test::PanicCapture cap;
  OnceCell<int> cell;
  EXPECT_EQ(cap.caught_text([&] {
              (void)cell.get_or_init([&] {
                EXPECT_FALSE(cell.set(1).is_some());
                return 2;
              });
            }),
            "reentrant init");
  ASSERT_NE(cell.get(), nullptr);
  EXPECT_EQ(*cell.get(), 1);
}
