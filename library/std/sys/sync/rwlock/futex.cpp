/*
 * Slow paths of the reader-writer lock, entered when the inline operations cannot finish with one
 * atomic step. A blocked thread spins briefly, publishes its waiting bit in the state word, then
 * sleeps: readers on that word, writers on the separate counter. The unlocking thread clears
 * waiting bits before it wakes anyone, so a woken thread owns nothing and must compete for the
 * lock again.
 */
#include "std/sys/sync/rwlock/futex.h"

#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/sys/pal/unix/futex.h"
#include "std/sys/sync/mutex/futex.h"

namespace quon::std::sys::sync::rwlock::futex {

namespace {

constexpr Str TOO_MANY_READERS = "too many active read locks on RwLock"_s;
constexpr Str NOT_UNLOCKED = "assertion failed: is_unlocked(state)"_s;

using pal::unix::futex::futex_wait;
using pal::unix::futex::futex_wake;
using pal::unix::futex::futex_wake_all;

// Readers spin while a writer holds the lock and nobody waits yet.
u32 spin_read(const ::std::atomic<u32>& state) {
  return mutex::futex::spin_while(state, [](u32 s) { return s == WRITE_LOCKED; });
}
// Writers spin while the lock is held and no writer is waiting already.
u32 spin_write(const ::std::atomic<u32>& state) {
  return mutex::futex::spin_while(
      state, [](u32 s) { return !is_unlocked(s) && !has_writers_waiting(s); });
}

}  // namespace

void RwLock::read_contended() {
  bool slept = false;
  u32 s = spin_read(state);
  for (;;) {
    if (slept ? (is_read_lockable_after_wakeup(s) || is_read_lockable(s)) : is_read_lockable(s)) {
      // A failed exchange reloads `s`, so `continue` judges the fresh value without another load.
      if (state.compare_exchange_weak(s, s + READ_LOCKED, ::std::memory_order_acquire,
                                      ::std::memory_order_relaxed)) {
        QUON_HAPPENS_AFTER(&state);
        return;
      }
      continue;
    }
    // One more reader on 0x3FFFFFFE would make the count 0x3FFFFFFF, which means write-locked.
    if (has_reached_max_readers(s))
      core::panicking::panic(TOO_MANY_READERS, QUON_HERE_IN("library/std/src/sys/sync/rwlock/futex"));
    if (!has_readers_waiting(s)) {
      if (!state.compare_exchange_weak(s, s | READERS_WAITING, ::std::memory_order_relaxed,
                                       ::std::memory_order_relaxed))
        continue;
    }
    // The wait names the value with the bit set, so a state that changed in the meantime prevents
    // the sleep.
    futex_wait(&state, s | READERS_WAITING);
    slept = true;
    s = spin_read(state);
  }
}

void RwLock::write_contended() {
  QUON_ATOMIC_WORD(writer_notify);
  u32 s = spin_write(state);
  u32 other_writers_waiting = 0;
  for (;;) {
    if (is_unlocked(s)) {
      // The count bits are zero here, so the OR sets them all and preserves a readers-waiting bit.
      if (state.compare_exchange_weak(s, s | WRITE_LOCKED | other_writers_waiting,
                                      ::std::memory_order_acquire, ::std::memory_order_relaxed)) {
        QUON_HAPPENS_AFTER(&state);
        return;
      }
      continue;
    }
    if (!has_writers_waiting(s)) {
      if (!state.compare_exchange_weak(s, s | WRITERS_WAITING, ::std::memory_order_relaxed,
                                       ::std::memory_order_relaxed))
        continue;
    }
    // Once this writer has waited it keeps the bit set when it locks: others may wait too.
    other_writers_waiting = WRITERS_WAITING;
    // The counter must be read before the state is checked again: a wake-up after this load
    // changes the counter, and the wait on `seq` then returns at once.
    u32 seq = writer_notify.load(::std::memory_order_acquire);
    s = state.load(::std::memory_order_relaxed);
    if (is_unlocked(s) || !has_writers_waiting(s)) continue;
    futex_wait(&writer_notify, seq);
    s = spin_write(state);
  }
}

namespace {
bool wake_writer(RwLock& lock) {
  lock.writer_notify.fetch_add(1, ::std::memory_order_release);
  return futex_wake(&lock.writer_notify);
}
}  // namespace

void RwLock::wake_writer_or_readers(u32 s) {
  if (!is_unlocked(s)) core::panicking::panic(NOT_UNLOCKED, QUON_HERE);
  if (s == WRITERS_WAITING) {
    if (state.compare_exchange_strong(s, 0, ::std::memory_order_relaxed,
                                      ::std::memory_order_relaxed)) {
      wake_writer(*this);
      return;
    }
  }
  // The readers' bit stays set while a writer goes first. If that writer locks from 0x40000000,
  // the word becomes 0xFFFFFFFF; its unlock leaves 0xC0000000 and comes back here.
  if (s == (READERS_WAITING | WRITERS_WAITING)) {
    if (!state.compare_exchange_strong(s, READERS_WAITING, ::std::memory_order_relaxed,
                                       ::std::memory_order_relaxed))
      return;  // someone locked it; their unlock wakes the waiters
    if (wake_writer(*this)) return;
    // No writer was asleep after all: the readers go instead.
    s = READERS_WAITING;
  }
  if (s == READERS_WAITING) {
    // The bit must be cleared before the wake, because readers cannot join while it is set.
    if (state.compare_exchange_strong(s, 0, ::std::memory_order_relaxed,
                                      ::std::memory_order_relaxed))
      futex_wake_all(&state);
  }
}

}  // namespace quon::std::sys::sync::rwlock::futex
