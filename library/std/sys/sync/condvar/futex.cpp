/*
 * Puts threads to sleep and wakes them through one counter word; both waits share a single helper,
 * and the two notifiers differ only in how many sleepers they wake.
 */
#include "std/sys/sync/condvar/futex.h"

#include "std/sys/pal/unix/futex.h"
#include "std/sys/sync/annotate.h"

namespace quon::std::sys::sync::condvar::futex {

namespace {
bool wait_optional(::std::atomic<u32>& seq, Mutex* m, Option<core::time::Duration> timeout) {
  QUON_ATOMIC_WORD(seq);
  u32 seen = seq.load(::std::memory_order_relaxed);
  m->unlock();
  bool woken = pal::unix::futex::futex_wait(&seq, seen, timeout);
  m->lock_after_wake();
  return woken;
}
}  // namespace

void Condvar::wait(Mutex* m) { (void)wait_optional(futex, m, None); }

bool Condvar::wait_timeout(Mutex* m, core::time::Duration timeout) {
  return wait_optional(futex, m, timeout);
}

void Condvar::notify_one() {
  QUON_ATOMIC_WORD(futex);
  // Only the change of value matters: a waiter that saw 7 finds 8 and does not sleep.
  futex.fetch_add(1, ::std::memory_order_relaxed);
  pal::unix::futex::futex_wake(&futex);
}

void Condvar::notify_all() {
  QUON_ATOMIC_WORD(futex);
  futex.fetch_add(1, ::std::memory_order_relaxed);
  pal::unix::futex::futex_wake_all(&futex);
}

}  // namespace quon::std::sys::sync::condvar::futex
