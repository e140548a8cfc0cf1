/*
 * Exercises a reader-writer lock through its state word, which counts active readers in the low
 * bits and marks waiting readers and waiting writers with separate bits. The tests poll or
 * overwrite that word to reach a chosen state, then count futex calls or join threads to see who
 * was woken.
 */
#include "std/sys/sync/rwlock/futex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/futex_spy.h"
#include "support/panic_capture.h"
#include "support/stress.h"

namespace rw = quon::std::sys::sync::rwlock::futex;
using quon::test::FutexSpy;

namespace {
void wait_for_bits(const rw::RwLock& l, quon::u32 bits) {
  while ((l.state.load() & bits) != bits) usleep(100);
}
}  // namespace

TEST(FutexRwLock, UncontendedOperationsMakeNoSystemCall) {
  rw::RwLock l;
  FutexSpy spy;
  l.read();
  l.read();
  EXPECT_EQ(l.state.load(), 2u);
  EXPECT_FALSE(l.try_write());
  l.read_unlock();
  l.read_unlock();
  l.write();
  EXPECT_EQ(l.state.load(), rw::WRITE_LOCKED);
  EXPECT_FALSE(l.try_read());
  l.write_unlock();
  EXPECT_EQ(l.state.load(), 0u);
  EXPECT_EQ(spy.waits() + spy.wakes(), 0);
}

TEST(FutexRwLock, WriteUnlockWithBothWaitingWakesOneWriterAndKeepsReadersWaiting) {
  quon::test::watchdog("rwlock writer priority", 30, [] {
    rw::RwLock l;
    l.write();
    // Each thread takes its number while holding the lock, so 0 goes to whoever got in first; the
    // plain ints are read only after both joins.
    std::atomic<int> order{0};
    int writer_at = -1, reader_at = -1;
    std::thread writer([&] {
      l.write();
      writer_at = order.fetch_add(1);
      usleep(20000);
      l.write_unlock();
    });
    wait_for_bits(l, rw::WRITERS_WAITING);
    std::thread reader([&] {
      l.read();
      reader_at = order.fetch_add(1);
      l.read_unlock();
    });
    wait_for_bits(l, rw::READERS_WAITING);
    // A waiting bit appears before its thread sleeps, so the pause gives both time to block; an
    // unlock that finds no sleeping writer would wake the readers too.
    usleep(20000);
    {
      FutexSpy spy;
      l.write_unlock();
      EXPECT_EQ(spy.wakes(), 1);  // one writer, the readers not yet
    }
    writer.join();
    reader.join();
    EXPECT_EQ(writer_at, 0);
    EXPECT_EQ(reader_at, 1);
    EXPECT_EQ(l.state.load(), 0u);
  });
}

TEST(FutexRwLock, WithNoWriterAsleepTheReadersAreWoken) {
  quon::test::watchdog("rwlock readers woken instead", 30, [] {
    rw::RwLock l;
    l.write();
    std::thread reader([&] {
      l.read();
      l.read_unlock();
    });
    wait_for_bits(l, rw::READERS_WAITING);
    // A writer bit with no sleeping writer: the unlock wakes a writer in vain, then the
    // readers.
    l.state.fetch_or(rw::WRITERS_WAITING);
    l.write_unlock();
    // Nobody else unlocks, so a reader left asleep would keep this join from returning.
    reader.join();
    EXPECT_EQ(l.state.load(), 0u);
  });
}

TEST(FutexRwLock, ReaderLimitAndInvariantPanics) {
  quon::test::PanicCapture cap;
  rw::RwLock full;
  full.state.store(rw::MAX_READERS);
  EXPECT_EQ(cap.caught_text([&] { full.read(); }), "too many active read locks on RwLock");
  rw::RwLock held;
  // The argument 1 means one active reader, so the check fails on the state passed in even though
  // the lock's own word is 0.
  EXPECT_EQ(cap.caught_text([&] { held.wake_writer_or_readers(1); }),
            "assertion failed: is_unlocked(state)");
}

TEST(FutexRwLock, ReadLockableStates) {
  // A reader that has not slept waits behind a waiting writer; one that slept joins.
  quon::u32 read_locked_writer_waiting = 3 | rw::WRITERS_WAITING;
  EXPECT_FALSE(rw::is_read_lockable(read_locked_writer_waiting));
  EXPECT_TRUE(rw::is_read_lockable_after_wakeup(read_locked_writer_waiting));
  // With no active reader to join, even a woken reader leaves the lock to the waiting writer.
  EXPECT_FALSE(rw::is_read_lockable_after_wakeup(rw::WRITERS_WAITING));  // unlocked
  EXPECT_FALSE(rw::is_read_lockable_after_wakeup(3 | rw::READERS_WAITING));
  EXPECT_TRUE(rw::is_read_lockable(rw::MAX_READERS - 1));
  EXPECT_FALSE(rw::is_read_lockable(rw::MAX_READERS));
}
