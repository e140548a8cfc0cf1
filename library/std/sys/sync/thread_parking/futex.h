// The parking word of a thread handle: one 32-bit futex word, 0 empty, -1 parked (the
// owner is, or is about to be, asleep on it), 1 notified (a token is waiting). Only the
// owning thread parks on its word; any thread may unpark it. A token left by `unpark`
// makes the next `park` return at once; tokens do not accumulate.
//
// Whatever the unparking thread wrote before `unpark` is visible to the owner once a
// `park` returns with that token (release on the unpark, acquire where the token is
// taken).
//
//   park(word);                         ...elsewhere: unpark(word);
#pragma once

#include <atomic>

#include "core/time.h"
#include "core/types.h"
#include "std/sys/pal/unix/futex.h"
#include "std/sys/sync/annotate.h"

namespace quon::std::sys::sync::thread_parking::futex {

inline constexpr u32 PARKER_EMPTY = 0;
inline constexpr u32 PARKER_PARKED = u32(-1);
inline constexpr u32 PARKER_NOTIFIED = 1;

// Blocks until a token is available and takes it.
inline void park(::std::atomic<u32>& word) {
  QUON_ATOMIC_WORD(word);
  // Notified (1) becomes empty and returns; empty becomes parked (-1).
  if (word.fetch_sub(1, ::std::memory_order_acquire) == PARKER_NOTIFIED) {
    QUON_HAPPENS_AFTER(&word);
    return;
  }
  for (;;) {
    pal::unix::futex::futex_wait(&word, PARKER_PARKED);
    u32 expected = PARKER_NOTIFIED;
    if (word.compare_exchange_strong(expected, PARKER_EMPTY, ::std::memory_order_acquire,
                                     ::std::memory_order_acquire)) {
      QUON_HAPPENS_AFTER(&word);
      return;
    }
    // Spurious: still parked.
  }
}

// Takes a token if one is there; otherwise sleeps once, for at most `d`, and takes a
// token that came meanwhile. Whatever ended the sleep (token, time, a spurious wake-up)
// ends the wait.
inline void park_timeout(::std::atomic<u32>& word, core::time::Duration d) {
  QUON_ATOMIC_WORD(word);
  if (word.fetch_sub(1, ::std::memory_order_acquire) == PARKER_NOTIFIED) {
    QUON_HAPPENS_AFTER(&word);
    return;
  }
  pal::unix::futex::futex_wait(&word, PARKER_PARKED, d);
  if (word.exchange(PARKER_EMPTY, ::std::memory_order_acquire) == PARKER_NOTIFIED)
    QUON_HAPPENS_AFTER(&word);
}

// Leaves the token and wakes the owner if it is asleep.
inline void unpark(::std::atomic<u32>& word) {
  QUON_ATOMIC_WORD(word);
  QUON_HAPPENS_BEFORE(&word);
  if (word.exchange(PARKER_NOTIFIED, ::std::memory_order_release) == PARKER_PARKED)
    pal::unix::futex::futex_wake(&word);
}

}  // namespace quon::std::sys::sync::thread_parking::futex
