// The cells over `Once`: racing initialisers, panicking ones, and the completed path's
// silence.
#include "std/sync/once_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "std/sync/lazy_lock.h"
#include "support/futex_spy.h"
#include "support/panic_capture.h"
#include "support/stress.h"

using quon::operator""_s;
using quon::std::sync::LazyLock;
using quon::std::sync::Once;
using quon::std::sync::OnceLock;

TEST(OnceLock, RacingInitialisersStoreOneValueThatEveryoneSees) {
  quon::test::stress("once lock racing initialisers", [] {
    for (int round = 0; round < 20; ++round) {
      // A cell can be filled just once, so each round needs a new one to race for.
      OnceLock<int> cell;
      std::atomic<int> runs{0};
      std::atomic<int> wrong{0};
      std::vector<std::thread> ts;
      for (int t = 0; t < 6; ++t) {
        // `t` is captured by value because the loop goes on changing it while the threads run.
        ts.emplace_back([&, t] {
          const int& v = cell.get_or_init([&] {
            runs++;
            // Keeps the initialiser running long enough for the other threads to arrive and have
            // to wait for it.
            usleep(1000);
            return 100 + t;
          });
          if (v != *cell.get()) wrong++;
        });
      }
      for (auto& t : ts) t.join();
      EXPECT_EQ(runs.load(), 1);
      EXPECT_EQ(wrong.load(), 0);
      EXPECT_FALSE(cell.set(5).is_none());  // already filled: the value comes back
    }
  });
}

TEST(OnceLock, PanickingInitialiserLeavesTheCellEmptyForTheNextCaller) {
  quon::test::stress("once lock after a panicking initialiser", [] {
    OnceLock<int> cell;
    std::atomic<bool> first_started{false};
    std::thread panicking([&] {
      quon::test::PanicCapture inner;
      EXPECT_EQ(inner.caught_text([&] {
                  (void)cell.get_or_init([&]() -> int {
                    // Raised inside the initialiser, so the second thread starts only after the
                    // cell has a running initialiser to queue behind.
                    first_started = true;
                    usleep(20000);  // others queue up behind the running initialiser
                    quon::core::panicking::panic("init failed"_s, QUON_HERE);
                  });
                }),
                "init failed");
    });
    while (!first_started.load()) usleep(100);
    // The panic leaves no poison here: this caller finds the cell empty again, runs its own
    // initialiser and gets 7.
    std::thread second([&] { EXPECT_EQ(cell.get_or_init([] { return 7; }), 7); });
    panicking.join();
    second.join();
    EXPECT_EQ(*cell.get(), 7);
  });
}

TEST(OnceLock, SetThenGet) {
  OnceLock<long> cell;
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_TRUE(cell.set(3).is_none());
  EXPECT_EQ(*cell.get(), 3);
  // A filled cell refuses the new value and hands it back: 4 is returned and the stored 3 stays.
  EXPECT_EQ(*cell.set(4), 4);
}

TEST(OnceLock, CompletionWithoutWaitersMakesNoSystemCall) {
  quon::test::FutexSpy spy;
  Once once;
  once.call_once([] {});
  OnceLock<int> cell;
  (void)cell.get_or_init([] { return 1; });
  (void)cell.get_or_init([] { return 2; });
  // Nobody is asleep on either word, so completing needs no wake, and the second get_or_init finds
  // the value without waiting.
  EXPECT_EQ(spy.waits() + spy.wakes(), 0);
}

namespace {
std::atomic<int> lazy_runs{0};
int compute() {
  lazy_runs++;
  return 42;
}
// constinit demands compile-time construction, so only the function pointer is stored at start-up
// and `compute` waits for the first use.
constinit LazyLock<int> LAZY{compute};
}  // namespace

TEST(LazyLock, ComputesOnceOnFirstUse) {
  // `LAZY` and its counter belong to the whole process, so this holds only while nothing has
  // forced the value earlier.
  EXPECT_EQ(lazy_runs.load(), 0);
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i) ts.emplace_back([] { EXPECT_EQ(LAZY.force(), 42); });
  for (auto& t : ts) t.join();
  EXPECT_EQ(*LAZY, 42);
  EXPECT_EQ(lazy_runs.load(), 1);
}

TEST(LazyLock, PanickingInitialiserPoisonsForGood) {
  quon::test::PanicCapture cap;
  LazyLock<int> lazy{[]() -> int { quon::core::panicking::panic("no value"_s, QUON_HERE); }};
  EXPECT_EQ(cap.caught_text([&] { (void)lazy.force(); }), "no value");
  // The message differs from the first panic, which shows that the initialiser is not run again.
  // The third call proves that reporting the poison does not clear it.
  EXPECT_EQ(cap.caught_text([&] { (void)lazy.force(); }),
            "LazyLock instance has previously been poisoned");
  EXPECT_EQ(cap.caught_text([&] { (void)lazy.force(); }),
            "LazyLock instance has previously been poisoned");
}
