// The non-poisoning mutex and its condition variable: a panic while holding the lock
// releases it and leaves no mark, a held lock answers WouldBlock, and two threads hand a
// token back and forth through wait/notify without losing a wake-up.
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <thread>

#include "core/time.h"
#include "std/panic.h"
#include "std/sync/nonpoison/condvar.h"
#include "std/sync/nonpoison/mutex.h"
#include "support/panic_capture.h"
#include "support/stress.h"

namespace np = ::quon::std::sync::nonpoison;

namespace {

constexpr int ROUNDS = 2000;

struct Turn {
  int next = 0;  // whose turn: 0 or 1
  int rounds = 0;
};

TEST(NonpoisonMutex, APanicReleasesTheLockAndLeavesNoMark) {
  np::mutex::Mutex<int> m{5};
  quon::test::PanicCapture capture;
  auto r = quon::std::panic::catch_unwind([&] {
    auto g = m.lock();
    *g = 6;
    quon::core::panicking::panic(quon::Str::lit("while holding"), QUON_HERE);
  });
  ASSERT_TRUE(r.is_err());
  auto t = m.try_lock();
  ASSERT_TRUE(t.is_locked());  // released during the unwind, and nothing is poisoned
  EXPECT_EQ(**t.guard(), 6);
}

TEST(NonpoisonMutex, AHeldLockAnswersWouldBlock) {
  np::mutex::Mutex<int> m{0};
  auto g = m.lock();
  bool locked = true;
  std::thread other([&] { locked = m.try_lock().is_locked(); });
  other.join();
  EXPECT_FALSE(locked);
}

TEST(NonpoisonCondvar, PingPongLosesNoWakeUpAndTimesOutAlone) {
  // A lost wake-up would leave both players asleep: the watchdog fails the test instead.
  quon::test::stress("nonpoison condvar ping-pong", [] {
    np::mutex::Mutex<Turn> m;
    np::condvar::Condvar cv;
    auto player = [&](int me) {
      for (;;) {
        auto g = m.lock();
        cv.wait_while(g, [&](Turn& t) { return t.next != me && t.rounds < ROUNDS; });
        if (g->rounds >= ROUNDS) return;
        ++g->rounds;
        g->next = 1 - me;
        cv.notify_all();
      }
    };
    std::thread a(player, 0), b(player, 1);
    a.join();
    b.join();
    EXPECT_EQ(m.lock()->rounds, ROUNDS);
  });

  np::mutex::Mutex<Turn> m;
  np::condvar::Condvar cv;
  auto g = m.lock();
  EXPECT_TRUE(cv.wait_timeout(g, quon::core::time::Duration::from_millis(5)));
}

}  // namespace
