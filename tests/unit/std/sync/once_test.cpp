/*
 * Checks that an initialiser runs once however many threads race for it, and what callers see
 * while it runs, after it completes and after it panics. The tests drive the public Once and also
 * look at its futex word, which packs a state (incomplete, running, complete or poisoned) together
 * with a queued bit for waiters. Where a test needs a sleeping waiter, it polls the word until
 * that bit shows and only then lets the initialiser run. Tests that start threads run inside the
 * stress wrapper, whose watchdog reports a hang.
 */
#include "std/sync/once.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/panic_capture.h"
#include "support/stress.h"
#include "core/panicking.h"

using quon::operator""_s;
using quon::std::sync::once::Once;
using quon::std::sync::once::OnceState;
namespace futex_once = quon::std::sys::sync::once::futex;

TEST(Once, RacingCallersRunTheInitialiserOnceAndWaitForIt) {
  quon::test::stress("once: RacingCallersRunTheInitialiserOnceAndWaitForIt", [&] {
    for (int round = 0; round < 20; ++round) {
      Once once;
      std::atomic<int> runs{0};
      std::atomic<bool> finished{false};
      std::atomic<int> early_returns{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
          once.call_once([&] {
            runs.fetch_add(1);
            usleep(2000);  // long enough for the others to queue up and sleep
            // Set as the closure's last step, so a caller that returns while the closure still
            // runs reads false and is counted as early.
            finished.store(true);
          });
          // Nobody may come back before the initialiser has finished.
          if (!finished.load()) early_returns.fetch_add(1);
        });
      }
      for (auto& t : threads) t.join();
      EXPECT_EQ(runs.load(), 1);
      EXPECT_EQ(early_returns.load(), 0);
      EXPECT_TRUE(once.is_completed());
    }
  });
}

TEST(Once, CompletedOnceDoesNothingAndForcedCallSeesNoPoison) {
  Once once;
  int runs = 0;
  // Starts true so that the final check also proves the closure wrote to it.
  bool poisoned = true;
  once.call_once_force([&](const OnceState& s) {
    poisoned = s.poisoned;
    ++runs;
  });
  once.call_once([&] { ++runs; });
  once.call_once_force([&](const OnceState&) { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(poisoned);
  once.wait();  // returns at once
}

// The word of a `Once`, to see when a waiter has queued itself and gone to sleep.
const std::atomic<quon::u32>& word(Once& once) {
  // The cast relies on the futex Once sitting at the very start of the public Once; a member
  // placed before it would make every word check read other bytes.
  return reinterpret_cast<futex_once::Once&>(once).state_and_queued;
}

// Returns once a waiter has marked the word queued (it then sleeps or is about to); a
// waiter that never does is the stress watchdog's to report.
void until_queued(Once& once) {
  while ((word(once).load() & futex_once::QUEUED) == 0) usleep(100);
}

TEST(Once, WaitSleepsUntilSomeoneCompletes) {
  quon::test::stress("once: WaitSleepsUntilSomeoneCompletes", [&] {
    Once once;
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      once.wait();
      EXPECT_TRUE(done.load());
    });
    until_queued(once);
    EXPECT_EQ(word(once).load(), futex_once::INCOMPLETE | futex_once::QUEUED);
    // The word is INCOMPLETE with the queued bit set here, so this call must accept a word that
    // differs from the initial value, run the closure and wake the sleeper.
    once.call_once([&] { done.store(true); });
    waiter.join();
    EXPECT_TRUE(once.is_completed());
  });
}

TEST(Once, WordStates) {
  quon::test::stress("once: WordStates", [&] {
    // The futex word: incomplete 3 at first, complete 0 afterwards with the queued bit gone.
    futex_once::Once raw;
    EXPECT_EQ(raw.state_and_queued.load(), futex_once::INCOMPLETE);
    std::atomic<bool> release{false};
    std::thread runner([&] {
      auto f = [&](futex_once::OnceState*) {
        while (!release.load()) usleep(500);
      };
      // The table pairs the closure's size and alignment with a captureless thunk that casts the
      // erased pointer back. The closure itself stays on the runner's stack, which holds because
      // call returns only after running it.
      static constexpr quon::FnVTable<void, futex_once::OnceState*> table{
          {nullptr, sizeof(f), alignof(f)},
          [](void* self, futex_once::OnceState* s) { (*static_cast<decltype(f)*>(self))(s); }};
      raw.call(false, {&f, &table});
    });
    while ((raw.state_and_queued.load() & futex_once::STATE_MASK) != futex_once::RUNNING) usleep(100);
    std::thread waiter([&] { raw.wait(false); });
    while (raw.state_and_queued.load() != (futex_once::RUNNING | futex_once::QUEUED)) usleep(100);
    // Released only after RUNNING and the queued bit were seen together, so completion has to
    // clear the bit as well as change the state.
    release.store(true);
    runner.join();
    waiter.join();
    EXPECT_EQ(raw.state_and_queued.load(), futex_once::COMPLETE);
  });
}

TEST(Once, PanickingInitialiserPoisonsUntilAForcedRunSucceeds) {
  quon::test::PanicCapture cap;
  Once once;
  futex_once::Once& raw = reinterpret_cast<futex_once::Once&>(once);
  EXPECT_EQ(cap.caught_text([&] {
              once.call_once([] { quon::core::panicking::panic("initialiser failed"_s, QUON_HERE); });
            }),
            "initialiser failed");
  EXPECT_EQ(raw.state_and_queued.load(), futex_once::POISONED);
  int runs = 0;
  // This closure must not run: the panic comes first, and the later count of exactly 1 belongs to
  // the forced run alone.
  EXPECT_EQ(cap.caught_text([&] { once.call_once([&] { ++runs; }); }),
            "Once instance has previously been poisoned");
  EXPECT_EQ(cap.caught_text([&] { once.wait(); }), "Once instance has previously been poisoned");
  bool saw_poison = false;
  once.call_once_force([&](const OnceState& s) {
    saw_poison = s.poisoned;
    ++runs;
  });
  EXPECT_TRUE(saw_poison);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(raw.state_and_queued.load(), futex_once::COMPLETE);
}

TEST(Once, WaitForceWaitsThroughPoisonForAForcedRun) {
  quon::test::stress("once: WaitForceWaitsThroughPoisonForAForcedRun", [&] {
    quon::test::PanicCapture cap;
    Once once;
    (void)cap.caught_text([&] {
      once.call_once([] { quon::core::panicking::panic("first run"_s, QUON_HERE); });
    });
    std::atomic<bool> forced{false};
    std::thread waiter([&] {
      once.wait_force();
      EXPECT_TRUE(forced.load());
    });
    until_queued(once);
    // The waiter sleeps on a poisoned word, where a plain wait would have panicked instead.
    EXPECT_EQ(word(once).load(), futex_once::POISONED | futex_once::QUEUED);
    once.call_once_force([&](const OnceState&) { forced.store(true); });
    waiter.join();
  });
}
