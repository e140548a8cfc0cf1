// Futex wrappers: sleep on a 32-bit word while it holds an expected value, and wake
// sleepers. Process-private futexes only. Wake-ups may be spurious; every caller re-checks
// its own condition after `futex_wait` returns.
//
//   while (word.load() == BUSY) futex_wait(&word, BUSY);
//   word.store(FREE); futex_wake(&word);
#pragma once

#include <atomic>

#include "core/export.h"
#include "core/option.h"
#include "core/time.h"
#include "core/types.h"

namespace quon::std::sys::pal::unix::futex {

// Sleeps while `*word == expected`, without a time limit. Always returns true (the value
// changed, a wake-up came, or the kernel refused to sleep because the value differed).
QUON_EXPORT bool futex_wait(const ::std::atomic<u32>* word, u32 expected);
// The same with a time limit: the deadline on the monotonic clock is computed once, so
// interrupted sleeps resume against it. False only when the time ran out. A timeout whose
// deadline cannot be represented (overflow, or seconds beyond the kernel record's signed
// 32 bits) sleeps without limit.
QUON_EXPORT bool futex_wait(const ::std::atomic<u32>* word, u32 expected,
                            Option<core::time::Duration> timeout);
// Wakes one sleeper; true if one was woken.
QUON_EXPORT bool futex_wake(const ::std::atomic<u32>* word);
// Wakes every sleeper.
void futex_wake_all(const ::std::atomic<u32>* word);

}  // namespace quon::std::sys::pal::unix::futex
