#include "std/sys/internal/spin_lock.h"

#include "std/sys/thread/unix.h"

namespace quon::std::sys::internal::spin_lock {

namespace {
constexpr u32 WRITER = 1u << 31;
constexpr u32 WRITER_WAITING = 1u << 30;
constexpr u32 READERS = WRITER_WAITING - 1;

void back_off() { thread::unix::yield_now(); }
}  // namespace

SpinMutex::Guard SpinMutex::lock() {
  // Waiters only read the word, so the line is written once per hand-over, not per spin.
  while (locked_.exchange(true, ::std::memory_order_acquire)) {
    while (locked_.load(::std::memory_order_relaxed)) back_off();
  }
  return Guard(this);
}

SpinRwLock::ReadGuard SpinRwLock::read() {
  u32 s = state_.load(::std::memory_order_relaxed);
  for (;;) {
    if ((s & (WRITER | WRITER_WAITING)) == 0) {
      if (state_.compare_exchange_weak(s, s + 1, ::std::memory_order_acquire,
                                       ::std::memory_order_relaxed))
        return ReadGuard(this);
      continue;
    }
    back_off();
    s = state_.load(::std::memory_order_relaxed);
  }
}

SpinRwLock::WriteGuard SpinRwLock::write() {
  u32 s = state_.load(::std::memory_order_relaxed);
  for (;;) {
    if ((s & (WRITER | READERS)) == 0) {
      // Free: take it, clearing our waiting mark (another writer may re-set it).
      if (state_.compare_exchange_weak(s, WRITER, ::std::memory_order_acquire,
                                       ::std::memory_order_relaxed))
        return WriteGuard(this);
      continue;
    }
    if ((s & WRITER_WAITING) == 0) {
      state_.compare_exchange_weak(s, s | WRITER_WAITING, ::std::memory_order_relaxed);
      continue;
    }
    back_off();
    s = state_.load(::std::memory_order_relaxed);
  }
}

}  // namespace quon::std::sys::internal::spin_lock
