#include "std/sys/sync/mutex/futex.h"

#include "std/sys/pal/unix/futex.h"

namespace quon::std::sys::sync::mutex::futex {

namespace {
// Stops as soon as the holder released (0) or someone else already marked sleepers (2).
u32 spin(const ::std::atomic<u32>& word) {
  return spin_while(word, [](u32 v) { return v == LOCKED; });
}

// Takes the lock starting from `state`, the value last seen: a free word is taken as 1;
// otherwise the word is marked 2 and the thread sleeps until the lock is free.
void acquire_from(::std::atomic<u32>& futex, u32 state) {
  if (state == UNLOCKED &&
      futex.compare_exchange_strong(state, LOCKED, ::std::memory_order_acquire,
                                    ::std::memory_order_relaxed)) {
    QUON_HAPPENS_AFTER(&futex);
    return;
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
}  // namespace

void Mutex::lock_contended() { acquire_from(futex, spin(futex)); }

// A condition-variable waiter is woken by a notifier that usually still holds the mutex
// and gives it up only after the rest of its critical section, often followed by a wait
// of its own: there is no evidence that the holder is about to let go, which is what a
// spin bets on. When both threads share a processor the wake-up may even run the waiter
// in the notifier's place, and every spin round only delays the release it waits for.
// So the woken waiter sleeps on the word at once; the unlock that wakes it leaves the
// word free, and the spin after that sleep ends on its first load.
void Mutex::lock_contended_without_spin() {
  acquire_from(futex, futex.load(::std::memory_order_relaxed));
}

void Mutex::wake() { pal::unix::futex::futex_wake(&futex); }

}  // namespace quon::std::sys::sync::mutex::futex
