// The library's spinning locks, for the few process-wide locks it needs before the futex
// locks exist: a mutex (the backtrace lock) and a reader-writer lock (the panic hook).
//
// Both are one atomic word, `constinit`, and never block in the kernel: a waiter re-checks
// the word and gives up the processor between checks (`sched_yield`). They are for locks
// taken rarely and held briefly. Neither is reentrant: a thread that takes the mutex or the
// write side while it already holds the lock spins forever, and a second read on one thread
// can stall behind a waiting writer. The reader-writer lock prefers writers: a waiting
// writer keeps new readers out (bit 30), so replacing the hook cannot starve; bit 31 is a
// held writer, the low bits count readers.
//
// Locking returns a guard whose destructor releases, so a panic unwinding through the
// holder's frame releases the lock on the way.
//
//   constinit SpinMutex LOCK;
//   { SpinMutex::Guard held = LOCK.lock();  ...  }          // released here
//   { SpinRwLock::ReadGuard r = HOOK_LOCK.read();  ...  }
#pragma once

#include <atomic>

#include "core/types.h"

namespace quon::std::sys::internal::spin_lock {

class SpinMutex {
 public:
  class [[nodiscard]] Guard {
   public:
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { mutex_->unlock(); }

   private:
    friend class SpinMutex;
    explicit Guard(SpinMutex* mutex) : mutex_(mutex) {}
    SpinMutex* mutex_;
  };

  constexpr SpinMutex() = default;
  SpinMutex(const SpinMutex&) = delete;
  SpinMutex& operator=(const SpinMutex&) = delete;

  Guard lock();

 private:
  void unlock() { locked_.store(false, ::std::memory_order_release); }

  ::std::atomic<bool> locked_{false};
};

class SpinRwLock {
 public:
  class [[nodiscard]] ReadGuard {
   public:
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
    ~ReadGuard() { lock_->read_unlock(); }

   private:
    friend class SpinRwLock;
    explicit ReadGuard(SpinRwLock* lock) : lock_(lock) {}
    SpinRwLock* lock_;
  };

  class [[nodiscard]] WriteGuard {
   public:
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
    ~WriteGuard() { lock_->write_unlock(); }

   private:
    friend class SpinRwLock;
    explicit WriteGuard(SpinRwLock* lock) : lock_(lock) {}
    SpinRwLock* lock_;
  };

  constexpr SpinRwLock() = default;
  SpinRwLock(const SpinRwLock&) = delete;
  SpinRwLock& operator=(const SpinRwLock&) = delete;

  ReadGuard read();
  WriteGuard write();

 private:
  void read_unlock() { state_.fetch_sub(1, ::std::memory_order_release); }
  void write_unlock() { state_.store(0, ::std::memory_order_release); }

  ::std::atomic<u32> state_{0};
};

}  // namespace quon::std::sys::internal::spin_lock
