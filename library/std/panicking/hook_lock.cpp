/*
 * Both sides spin the same way: load the state word, try to change it by compare-exchange, and
 * yield while the other side is in the way. Acquire on entry pairs with release on exit, so
 * whoever enters sees what the previous writer changed.
 */
#include "std/panicking/hook_lock.h"

#include "std/sys/sched.h"
#include "std/sys/sync/annotate.h"

namespace quon::std::panicking::hook_lock {

namespace {
constexpr u32 WRITER = 1u << 31;
constexpr u32 WRITER_WAITING = 1u << 30;
constexpr u32 READERS = WRITER_WAITING - 1;
}  // namespace

void RwLock::read() {
  QUON_ATOMIC_WORD(state_);
  u32 s = state_.load(::std::memory_order_relaxed);
  for (;;) {
    if ((s & (WRITER | WRITER_WAITING)) == 0) {
      if (state_.compare_exchange_weak(s, s + 1, ::std::memory_order_acquire,
                                       ::std::memory_order_relaxed)) {
        QUON_HAPPENS_AFTER(&state_);
        return;
      }
      // The failed exchange has already reloaded `s`.
      continue;
    }
    sys::sched::yield_now();
    s = state_.load(::std::memory_order_relaxed);
  }
}

void RwLock::read_unlock() {
  QUON_HAPPENS_BEFORE(&state_);
  state_.fetch_sub(1, ::std::memory_order_release);
}

void RwLock::write() {
  QUON_ATOMIC_WORD(state_);
  u32 s = state_.load(::std::memory_order_relaxed);
  for (;;) {
    // WRITER_WAITING is left out of this test: at 0x40000000 the last reader has gone and a
    // waiting writer must get in.
    if ((s & (WRITER | READERS)) == 0) {
      // Free: take it, clearing our waiting mark (another writer may re-set it).
      if (state_.compare_exchange_weak(s, WRITER, ::std::memory_order_acquire,
                                       ::std::memory_order_relaxed)) {
        QUON_HAPPENS_AFTER(&state_);
        return;
      }
      continue;
    }
    if ((s & WRITER_WAITING) == 0) {
      state_.compare_exchange_weak(s, s | WRITER_WAITING, ::std::memory_order_relaxed);
      continue;
    }
    sys::sched::yield_now();
    s = state_.load(::std::memory_order_relaxed);
  }
}

void RwLock::write_unlock() {
  QUON_HAPPENS_BEFORE(&state_);
  // Storing 0 also drops a waiting mark set meanwhile; a writer that finds the lock taken again
  // sets it anew.
  state_.store(0, ::std::memory_order_release);
}

}  // namespace quon::std::panicking::hook_lock
