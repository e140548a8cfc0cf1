#include "std/sys/sync/mutex/futex.h"

#include "std/sys/pal/unix/futex.h"

namespace quon::std::sys::sync::mutex::futex {

namespace {
// Stops as soon as the holder released (0) or someone else already marked sleepers (2).
u32 spin(const ::std::atomic<u32>& word) {
  return spin_while(word, [](u32 v) { return v == LOCKED; });
}
}  // namespace

void Mutex::lock_contended() {
  u32 state = spin(futex);
  if (state == UNLOCKED) {
    if (futex.compare_exchange_strong(state, LOCKED, ::std::memory_order_acquire,
                                      ::std::memory_order_relaxed)) {
      QUON_HAPPENS_AFTER(&futex);
      return;
    }
  }
  for (;;) {
    // Marking the word 2 takes the lock if it was free, and otherwise tells the holder to
    // wake us; from here on this thread can only leave 2 behind.
    if (state != CONTENDED &&
        futex.exchange(CONTENDED, ::std::memory_order_acquire) == UNLOCKED) {
      QUON_HAPPENS_AFTER(&futex);
      return;
    }
    pal::unix::futex::futex_wait(&futex, CONTENDED);
    state = spin(futex);
  }
}

void Mutex::wake() { pal::unix::futex::futex_wake(&futex); }

}  // namespace quon::std::sys::sync::mutex::futex
