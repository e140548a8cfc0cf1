#include "std/sys/sync/mutex/futex.h"

#include "std/sys/pal/unix/futex.h"

namespace quon::std::sys::sync::mutex::futex {

namespace {
// How many rounds a waiter spins before it sleeps. A spinner that catches the word free
// takes the lock from a holder that would have taken it straight back, and its loads pull
// the word's line away from that holder; on AMD processors those hand-overs cost more than
// the sleeps they save: with two threads taking one lock in a loop, 100 rounds made it
// change hands (a line transfer) on nearly every round, and every count measured from 30
// down to 3 still lost to sleeping at once; one round lets one thread keep the lock while
// the other sleeps, and still takes a lock released within a pause. Elsewhere the full
// 100 rounds are the better bet. Chosen at the
// first contended lock; 0 until then. Every thread that races to choose stores the same
// value, so the word orders nothing and needs no ordering.
constinit ::std::atomic<u32> SPIN_ROUNDS{0};

[[gnu::noinline]] u32 choose_spin_rounds() {
  u32 eax, ebx, ecx, edx;
  asm volatile("cpuid" : "=a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx) : "a"(0u), "c"(0u));
  // "AuthenticAMD", in the register order ebx, edx, ecx.
  bool amd = ebx == 0x68747541u && edx == 0x69746e65u && ecx == 0x444d4163u;
  u32 rounds = amd ? 1 : 100;
  SPIN_ROUNDS.store(rounds, ::std::memory_order_relaxed);
  return rounds;
}

u32 spin_rounds() {
  QUON_ATOMIC_WORD(SPIN_ROUNDS);
  u32 rounds = SPIN_ROUNDS.load(::std::memory_order_relaxed);
  return rounds != 0 ? rounds : choose_spin_rounds();
}

// Stops as soon as the holder released (0) or someone else already marked sleepers (2).
u32 spin(const ::std::atomic<u32>& word) {
  u32 v = word.load(::std::memory_order_relaxed);
  for (u32 spins = 0, rounds = spin_rounds(); spins < rounds && v == LOCKED; ++spins) {
    __builtin_ia32_pause();
    v = word.load(::std::memory_order_relaxed);
  }
  return v;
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
