/*
 * Lets one caller at a time run the initialiser while the others sleep. Once::call competes to
 * move the word to running; the winner runs the initialiser under a CompletionGuard, whose
 * destructor publishes the outcome and wakes the sleepers. Losers, and Once::wait, go through
 * sleep_queued and re-examine the word after each return, so a spurious wake-up only costs another
 * round.
 */
#include "std/sys/sync/once/futex.h"

#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/sys/pal/unix/futex.h"
#include "std/sys/sync/annotate.h"

namespace quon::std::sys::sync::once::futex {

namespace {

constexpr Str POISONED_MESSAGE = "Once instance has previously been poisoned"_s;

[[noreturn, gnu::cold]] void panic_poisoned() {
  core::panicking::panic(POISONED_MESSAGE, QUON_HERE);
}

// Marks the word queued (if it is not yet) and sleeps on it. `state` is the word as last
// seen; returns the word after waking.
u32 sleep_queued(::std::atomic<u32>& word, u32 state) {
  if ((state & QUEUED) == 0) {
    // A failed exchange reloads `state` with acquire, because the new value may be COMPLETE and
    // the caller then returns on it without another load.
    if (!word.compare_exchange_weak(state, state | QUEUED, ::std::memory_order_relaxed,
                                    ::std::memory_order_acquire))
      return state;  // changed under us: the caller re-examines it
    state |= QUEUED;
  }
  pal::unix::futex::futex_wait(&word, state);
  return word.load(::std::memory_order_acquire);
}

}  // namespace

CompletionGuard::~CompletionGuard() {
  QUON_HAPPENS_BEFORE(state_and_queued);
  // The exchange clears QUEUED together with the running state, so a thread that has to sleep
  // again must set the bit anew.
  u32 old = state_and_queued->exchange(set_state_on_drop_to, ::std::memory_order_release);
  if (old & QUEUED) pal::unix::futex::futex_wake_all(state_and_queued);
}

void Once::call(bool ignore_poisoning, Initialiser f) {
  QUON_ATOMIC_WORD(state_and_queued);
  u32 state = state_and_queued.load(::std::memory_order_acquire);
  for (;;) {
    u32 s = state & STATE_MASK;
    if (s == COMPLETE) {
      QUON_HAPPENS_AFTER(&state_and_queued);
      return;
    }
    if (s == POISONED && !ignore_poisoning) panic_poisoned();
    if (s == RUNNING) {
      state = sleep_queued(state_and_queued, state);
      continue;
    }
    // INCOMPLETE, or POISONED when poisoning is ignored: try to become the runner.
    u32 next = (state & QUEUED) | RUNNING;
    // QUEUED is carried over because Once::wait may already sleep on an incomplete cell: 7 becomes
    // 5, and the guard still knows to wake that thread.
    if (!state_and_queued.compare_exchange_weak(state, next, ::std::memory_order_acquire,
                                                ::std::memory_order_acquire))
      continue;
    CompletionGuard guard{&state_and_queued, POISONED};
    OnceState once_state{s == POISONED, COMPLETE};
    f.vtable->call(f.data, &once_state);
    guard.set_state_on_drop_to = once_state.set_state_to;
    return;
  }
}

void Once::wait(bool ignore_poisoning) {
  QUON_ATOMIC_WORD(state_and_queued);
  u32 state = state_and_queued.load(::std::memory_order_acquire);
  for (;;) {
    u32 s = state & STATE_MASK;
    if (s == COMPLETE) {
      QUON_HAPPENS_AFTER(&state_and_queued);
      return;
    }
    if (s == POISONED && !ignore_poisoning) panic_poisoned();
    state = sleep_queued(state_and_queued, state);
  }
}

}  // namespace quon::std::sys::sync::once::futex
