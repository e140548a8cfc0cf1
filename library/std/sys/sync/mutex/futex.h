// The library's mutex: one 32-bit futex word, 0 unlocked, 1 locked, 2 locked with
// sleepers possible. Uncontended lock and unlock are one atomic instruction each and make
// no system call; the kernel is entered only to sleep or to wake a sleeper. Valid when
// zero-initialised, so a static needs no construction. Not reentrant, no poisoning (that
// is `std::sync::Mutex<T>`'s).
//
// A thread that acquired through the contended path leaves 2 behind, so the unlock after
// any contention issues one wake, possibly in vain; that is what keeps wake-ups from
// being lost.
//
//   constinit Mutex m;
//   m.lock();  ...  m.unlock();
//   { Mutex::Guard held{m};  ... }                  // released at scope end, also by a panic
#pragma once

#include <atomic>

#include "core/export.h"
#include "core/types.h"
#include "std/sys/sync/annotate.h"

namespace quon::std::sys::sync::mutex::futex {

inline constexpr u32 UNLOCKED = 0;
inline constexpr u32 LOCKED = 1;
inline constexpr u32 CONTENDED = 2;

class Mutex {
 public:
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  bool try_lock() {
    QUON_ATOMIC_WORD(futex);
    u32 expected = UNLOCKED;
    bool locked = futex.compare_exchange_strong(expected, LOCKED, ::std::memory_order_acquire,
                                                ::std::memory_order_relaxed);
    if (locked) QUON_HAPPENS_AFTER(&futex);
    return locked;
  }
  void lock() {
    if (!try_lock()) lock_contended();
  }
  void unlock() {
    QUON_HAPPENS_BEFORE(&futex);
    if (futex.exchange(UNLOCKED, ::std::memory_order_release) == CONTENDED) wake();
  }

  // A scoped holder: the constructor locks, the destructor unlocks.
  class [[nodiscard]] Guard {
   public:
    explicit Guard(Mutex& m) : mutex_(&m) { mutex_->lock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { mutex_->unlock(); }

   private:
    Mutex* mutex_;
  };

  [[gnu::cold, gnu::noinline]] QUON_EXPORT void lock_contended();
  // The lock a condition-variable waiter takes back after its wake-up: the same states,
  // but no spin before the first sleep (futex.cpp says why). Library-internal.
  void lock_after_wake() {
    if (!try_lock()) lock_contended_without_spin();
  }
  [[gnu::cold, gnu::noinline]] QUON_EXPORT void lock_contended_without_spin();
  [[gnu::cold, gnu::noinline]] QUON_EXPORT void wake();

  ::std::atomic<u32> futex{UNLOCKED};
};
static_assert(sizeof(Mutex) == 4);

// Spins on plain loads (with the processor's pause hint) while `word` holds `busy`, at
// most 100 rounds; returns the last value seen. Shared with the reader-writer lock.
template <class Busy>
inline u32 spin_while(const ::std::atomic<u32>& word, Busy busy) {
  u32 v = word.load(::std::memory_order_relaxed);
  for (int spins = 0; spins < 100 && busy(v); ++spins) {
    __builtin_ia32_pause();
    v = word.load(::std::memory_order_relaxed);
  }
  return v;
}

}  // namespace quon::std::sys::sync::mutex::futex
