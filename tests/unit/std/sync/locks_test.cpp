// The user-facing locks: poisoning, guards that release while a panic unwinds, and the
// stress tests (each under a watchdog, freely scheduled and on one processor).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "std/panic.h"
#include "std/sync/barrier.h"
#include "std/sync/poison/condvar.h"
#include "std/sync/poison/mutex.h"
#include "std/sync/poison/rwlock.h"
#include "std/sync/reentrant_lock.h"
#include "std/thread/current/id.h"
#include "support/panic_capture.h"
#include "support/stress.h"

using quon::operator""_s;
using quon::core::time::Duration;
namespace qsync = quon::std::sync;

namespace {

// Each thread gets its own copy of f and an index from 0 to n - 1. Copies of a lambda that
// captures by reference still point at the caller's locals, so join must run before those go out
// of scope.
template <class F>
void start(std::vector<std::thread>& ts, int n, F f) {
  for (int i = 0; i < n; ++i) ts.emplace_back(f, i);
}
void join(std::vector<std::thread>& ts) {
  for (auto& t : ts) t.join();
  ts.clear();
}

[[noreturn]] void boom() { quon::core::panicking::panic("boom"_s, QUON_HERE); }

// Locks `m` from a destructor, which runs while a panic unwinds.
struct LocksWhileUnwinding {
  // Borrowed: the mutex has to be declared before this object, so that it still exists when the
  // destructor locks it.
  qsync::Mutex<int>* m;
  ~LocksWhileUnwinding() {
    qsync::MutexGuard<int> g = m->lock();
    *g = 7;
  }
};

}  // namespace

TEST(Mutex, GuardDroppedByAPanicPoisonsAndLockingStillWorks) {
  quon::test::PanicCapture cap;
  qsync::Mutex<int> m{1};
  EXPECT_EQ(cap.caught_text([&] {
              // Held when the panic starts, so the unwind runs its destructor, which both poisons
              // the mutex and releases it.
              qsync::MutexGuard<int> g = m.lock();
              *g = 2;
              boom();
            }),
            "boom");
  EXPECT_TRUE(m.is_poisoned());
  {
    qsync::MutexGuard<int> g = m.lock();  // released by the unwind, and still lockable
    EXPECT_TRUE(g.is_poisoned());
    EXPECT_EQ(*g, 2);
  }
  // The guard above has left its scope by now; were it still held, the lock() two lines down would
  // block on its own thread.
  m.clear_poison();
  EXPECT_FALSE(m.lock().is_poisoned());
}

// The guard is created and dropped entirely inside the unwind. No panic began while it was held,
// so its write of 7 counts as complete and the mutex stays unpoisoned.
TEST(Mutex, GuardTakenWhilePanickingDoesNotPoison) {
  quon::test::PanicCapture cap;
  qsync::Mutex<int> m{0};
  (void)cap.caught_text([&] {
    LocksWhileUnwinding l{&m};
    boom();
  });
  EXPECT_EQ(*m.lock(), 7);
  EXPECT_FALSE(m.is_poisoned());
}

// A reader cannot leave the value half changed, so a panic under a read guard does not mark the
// lock; one under a write guard does.
TEST(RwLock, OnlyWriteGuardsPoison) {
  quon::test::PanicCapture cap;
  qsync::RwLock<int> l{0};
  (void)cap.caught_text([&] {
    qsync::RwLockReadGuard<int> r = l.read();
    boom();
  });
  EXPECT_FALSE(l.is_poisoned());
  (void)cap.caught_text([&] {
    qsync::RwLockWriteGuard<int> w = l.write();
    boom();
  });
  EXPECT_TRUE(l.is_poisoned());
  EXPECT_TRUE(l.read().is_poisoned());
  // A state of zero shows that the guards dropped by the panics gave back their holds.
  EXPECT_EQ(l.inner.state.load(), 0u);
}

TEST(ReentrantLock, NestsOnOneThreadAndExcludesOthers) {
  qsync::ReentrantLock<int> l{5};
  {
    qsync::ReentrantLockGuard<int> a = l.lock();
    qsync::ReentrantLockGuard<int> b = l.lock();
    EXPECT_EQ(l.raw.lock_count, 2u);
    EXPECT_EQ(l.raw.owner.load(), quon::std::thread::current::id::ID);
    EXPECT_EQ(*b, 5);
    // Uses try_lock because a blocking lock would never return: this thread keeps both guards
    // while it waits in join.
    std::thread other([&] { EXPECT_FALSE(l.raw.try_lock()); });
    other.join();
  }
  // Both guards are gone, so the owner is back to 0, the value for nobody, and the inner mutex is
  // free.
  EXPECT_EQ(l.raw.owner.load(), 0u);
  EXPECT_EQ(l.raw.mutex.futex.load(), 0u);
}

// Needs a new thread, since the current one may have received its id in an earlier test. The id
// must become nonzero before it is stored as owner, because 0 there means unowned.
TEST(ReentrantLock, FirstLockAssignsTheThreadItsId) {
  std::thread fresh([] {
    EXPECT_EQ(quon::std::thread::current::id::ID, 0u);
    qsync::ReentrantLock<int> l{0};
    { qsync::ReentrantLockGuard<int> g = l.lock(); }
    EXPECT_NE(quon::std::thread::current::id::ID, 0u);
  });
  fresh.join();
}

TEST(ReentrantLock, CountOverflowPanics) {
  quon::test::PanicCapture cap;
  qsync::ReentrantLock<int> l{0};
  qsync::ReentrantLockGuard<int> g = l.lock();
  // Sets the largest 32-bit count by hand, as reaching it through nested locks would take over
  // four billion calls.
  l.raw.lock_count = ~quon::u32(0);
  EXPECT_EQ(cap.caught_text([&] { qsync::ReentrantLockGuard<int> again = l.lock(); }),
            "lock count overflow in reentrant mutex");
  // Back to the one real hold, so that the destructor of g counts down to zero and releases the
  // lock.
  l.raw.lock_count = 1;
}

// There is nobody to wait for, so each call completes a round on its own and is its leader, the
// second call on the same barrier included.
TEST(Barrier, ZeroOrOneThreadReturnsAtOnceAsLeader) {
  qsync::Barrier none(0), one(1);
  EXPECT_TRUE(none.wait().is_leader);
  EXPECT_TRUE(none.wait().is_leader);
  EXPECT_TRUE(one.wait().is_leader);
}

TEST(LockStress, MutexExcludesAndCountsExactly) {
  quon::test::stress("mutex exclusion", [] {
    qsync::Mutex<long> m{0};
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> ts;
    constexpr int THREADS = 4, ROUNDS = 20000;
    start(ts, THREADS, [&](int) {
      for (int i = 0; i < ROUNDS; ++i) {
        qsync::MutexGuard<long> g = m.lock();
        // fetch_add returns the count before this thread came in, so anything but 0 means two
        // threads hold the mutex at once.
        if (inside.fetch_add(1) != 0) overlap = true;
        *g += 1;
        inside.fetch_sub(1);
      }
    });
    join(ts);
    EXPECT_FALSE(overlap.load());
    // 4 threads times 20000 rounds gives 80000; a lost update would leave the total lower.
    EXPECT_EQ(*m.lock(), long(THREADS) * ROUNDS);
    EXPECT_EQ(m.inner.futex.load(), 0u);
  });
}

// Thread 0 moves on even values and thread 1 on odd ones, so the two strictly alternate and end at
// 2 * 2000 = 4000. Only the other thread can be waiting, which is why notify_one is enough. A lost
// wakeup shows up as a hang.
TEST(LockStress, CondvarPingPong) {
  quon::test::stress("condvar ping-pong", [] {
    qsync::Mutex<int> turn{0};
    qsync::Condvar cv;
    constexpr int ROUNDS = 2000;
    std::vector<std::thread> ts;
    start(ts, 2, [&](int me) {
      for (int i = 0; i < ROUNDS; ++i) {
        qsync::MutexGuard<int> g = turn.lock();
        cv.wait_while(g, [&](int& t) { return t % 2 != me; });
        *g += 1;
        cv.notify_one();
      }
    });
    join(ts);
    EXPECT_EQ(*turn.lock(), 2 * ROUNDS);
  });
}

TEST(LockStress, CondvarBoundedQueue) {
  quon::test::stress("condvar bounded queue", [] {
    // A ring of four slots: head is the oldest item and (head + len) % 4 the next free slot, so
    // head 3 with len 2 writes to slot 1. len stays between 0 and 4.
    struct Queue {
      int items[4];
      int head = 0, len = 0;
    };
    qsync::Mutex<Queue> q;
    // One condition variable for each side, so that notify_one reaches a thread the change can
    // help. With a shared one it could wake a thread of the same side and the signal would be
    // wasted.
    qsync::Condvar not_full, not_empty;
    constexpr int PER_PRODUCER = 5000, PRODUCERS = 2, CONSUMERS = 2;
    std::atomic<long> sum{0};
    std::vector<std::thread> ts;
    start(ts, PRODUCERS, [&](int) {
      for (int i = 1; i <= PER_PRODUCER; ++i) {
        qsync::MutexGuard<Queue> g = q.lock();
        not_full.wait_while(g, [](Queue& s) { return s.len == 4; });
        g->items[(g->head + g->len) % 4] = i;
        g->len++;
        not_empty.notify_one();
      }
    });
    start(ts, CONSUMERS, [&](int) {
      // 5000 * 2 / 2 gives 5000 items for each consumer. Takes must add up to puts, so the
      // division has to stay exact, or a consumer or producer could wait for good.
      for (int i = 0; i < PER_PRODUCER * PRODUCERS / CONSUMERS; ++i) {
        qsync::MutexGuard<Queue> g = q.lock();
        not_empty.wait_while(g, [](Queue& s) { return s.len == 0; });
        sum += g->items[g->head];
        g->head = (g->head + 1) % 4;
        g->len--;
        not_full.notify_one();
      }
    });
    join(ts);
    // Each producer adds 1 to 5000, which is 12502500, so two give 25005000. A lost or repeated
    // item would normally shift this sum.
    EXPECT_EQ(sum.load(), long(PRODUCERS) * PER_PRODUCER * (PER_PRODUCER + 1) / 2);
  });
}

TEST(LockStress, RwLockExcludesWritersFromReaders) {
  quon::test::stress("rwlock exclusion", [] {
    qsync::RwLock<long> l{0};
    std::atomic<int> readers{0}, writers{0};
    std::atomic<bool> bad{false};
    std::vector<std::thread> ts;
    start(ts, 4, [&](int who) {
      for (int i = 0; i < 5000; ++i) {
        // Over 5000 rounds each thread writes in every fourth one, 1250 times, and the offset by
        // who spreads the writers' turns. Four threads make 5000 writes, the value expected at the
        // end.
        if ((i + who) % 4 == 0) {
          qsync::RwLockWriteGuard<long> w = l.write();
          if (writers.fetch_add(1) != 0 || readers.load() != 0) bad = true;
          *w += 1;
          writers.fetch_sub(1);
        } else {
          qsync::RwLockReadGuard<long> r = l.read();
          long seen = *r;  // plain reads: the DRD run checks them against the writers'
          readers.fetch_add(1);
          if (writers.load() != 0) bad = true;
          if (*r != seen) bad = true;
          readers.fetch_sub(1);
        }
      }
    });
    join(ts);
    EXPECT_FALSE(bad.load());
    EXPECT_EQ(*l.read(), 4 * 5000 / 4);
    EXPECT_EQ(l.inner.state.load(), 0u);
  });
}

TEST(LockStress, WriterIsNotStarvedByOverlappingReaders) {
  quon::test::stress("rwlock writer starvation", [] {
    qsync::RwLock<int> l{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    // The read lock is never free: each reader holds it while another takes it too.
    start(readers, 3, [&](int) {
      while (!stop.load()) {
        qsync::RwLockReadGuard<int> r = l.read();
        usleep(200);
      }
    });
    // A head start of 5 ms, so that the readers are normally already overlapping when the writer
    // first asks.
    usleep(5000);
    // Readers arriving after the writer queue behind it, so it waits only for those
    // already inside. A starved writer never gets in (the read lock is never free while
    // the readers run), and the watchdog reports it.
    for (int i = 0; i < 50; ++i) {
      qsync::RwLockWriteGuard<int> w = l.write();
      *w += 1;
    }
    // Set only after the writer's 50 turns, so the readers do not go away to let it in; it must
    // come before join, or they would loop forever.
    stop = true;
    join(readers);
    EXPECT_EQ(*l.read(), 50);
  });
}

TEST(LockStress, BarrierGenerations) {
  quon::test::stress("barrier generations", [] {
    constexpr int THREADS = 4, GENERATIONS = 300;
    qsync::Barrier b(THREADS);
    std::atomic<int> arrived[GENERATIONS] = {};
    std::atomic<int> leaders[GENERATIONS] = {};
    std::atomic<bool> early{false};
    std::vector<std::thread> ts;
    start(ts, THREADS, [&](int) {
      for (int g = 0; g < GENERATIONS; ++g) {
        // Counted before waiting, so a thread that returns from wait must find all 4 arrivals. The
        // count cannot go higher, as each thread adds once per generation.
        arrived[g].fetch_add(1);
        if (b.wait().is_leader) leaders[g].fetch_add(1);
        // Nobody leaves a generation before everyone reached it.
        if (arrived[g].load() != THREADS) early = true;
      }
    });
    join(ts);
    EXPECT_FALSE(early.load());
    // Exactly one leader per generation: 0 would mean a round ended without one, more than 1 that
    // several threads claimed it.
    for (int g = 0; g < GENERATIONS; ++g) EXPECT_EQ(leaders[g].load(), 1) << g;
  });
}
