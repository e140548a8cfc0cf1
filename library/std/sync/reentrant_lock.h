// `ReentrantLock<T>`: a lock the holding thread may take again; each acquisition returns a
// guard and the lock is released when the last guard goes. The owner is the holder's
// `ThreadId` (0 when free), one 8-byte-aligned 64-bit atomic, so "do I hold it?" is one
// load with no system call. Fields in order: owner, the futex word, the nesting count,
// the value. The value is shared with every nested guard, so guards give const access.
//
//   constinit ReentrantLock<Stream> out;
//   { ReentrantLockGuard<Stream> a = out.lock();  { auto b = out.lock(); } }
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "core/export.h"
#include "core/types.h"
#include "std/sync/poison.h"
#include "std/sys/sync/mutex/futex.h"
#include "std/thread/current/id.h"

namespace quon::std::sync::reentrant_lock {

// "lock count overflow in reentrant mutex", out of line.
[[noreturn, gnu::cold]] QUON_EXPORT void count_overflow();

// The untyped part; `ReentrantLock<T>` adds the value after it.
struct RawReentrantLock {
  alignas(8) ::std::atomic<u64> owner{0};
  sys::sync::mutex::futex::Mutex mutex;
  u32 lock_count = 0;

  void lock() {
    u64 me = thread::current::id::get_or_init().as_u64();
    if (owner.load(::std::memory_order_relaxed) == me) {
      if (lock_count == ~u32(0)) count_overflow();
      ++lock_count;
      return;
    }
    mutex.lock();
    owner.store(me, ::std::memory_order_relaxed);
    lock_count = 1;
  }
  bool try_lock() { return try_acquire(true); }
  // As `try_lock`, but where that would panic (this thread holds the lock at the largest
  // count) it takes nothing and returns false: for paths that must not panic, the exit
  // cleanup among them.
  bool try_lock_without_overflow() { return try_acquire(false); }
  bool try_acquire(bool overflow_panics) {
    u64 me = thread::current::id::get_or_init().as_u64();
    if (owner.load(::std::memory_order_relaxed) == me) {
      if (lock_count == ~u32(0)) {
        if (overflow_panics) count_overflow();
        return false;
      }
      ++lock_count;
      return true;
    }
    if (!mutex.try_lock()) return false;
    owner.store(me, ::std::memory_order_relaxed);
    lock_count = 1;
    return true;
  }
  void unlock() {
    if (--lock_count == 0) {
      owner.store(0, ::std::memory_order_relaxed);
      mutex.unlock();
    }
  }
};
// The owner's loads and stores are single instructions, never a call into a lock-based
// fallback. Asked of the compiler for an 8-byte object at its own alignment, which the
// field has: the C++ library's `is_always_lock_free` follows the compiler's flag for any
// `long long`, which some compilers (clang before 16) lower for i386, where such a value
// may sit at a 4-byte boundary.
static_assert(__atomic_always_lock_free(sizeof(u64), nullptr));
static_assert(sizeof(RawReentrantLock) == 16 && alignof(RawReentrantLock) == 8);
static_assert(__builtin_offsetof(RawReentrantLock, mutex) == 8 &&
              __builtin_offsetof(RawReentrantLock, lock_count) == 12);

template <class T>
class ReentrantLock;

template <class T>
class [[nodiscard]] ReentrantLockGuard {
 public:
  ReentrantLockGuard(const ReentrantLockGuard&) = delete;
  ReentrantLockGuard& operator=(const ReentrantLockGuard&) = delete;
  ~ReentrantLockGuard() { lock_->raw.unlock(); }
  const T& operator*() const { return lock_->data; }
  const T* operator->() const { return &lock_->data; }

 private:
  friend class ReentrantLock<T>;
  explicit ReentrantLockGuard(ReentrantLock<T>* l) : lock_(l) {}
  ReentrantLock<T>* lock_;
};

template <class T>
class ReentrantLock {
 public:
  constexpr ReentrantLock() requires ::std::is_default_constructible_v<T> : data() {}
  template <class... A>
  constexpr explicit ReentrantLock(A&&... a) : data(::std::forward<A>(a)...) {}
  ReentrantLock(const ReentrantLock&) = delete;
  ReentrantLock& operator=(const ReentrantLock&) = delete;

  ReentrantLockGuard<T> lock() {
    raw.lock();
    return ReentrantLockGuard<T>(this);
  }
  // Takes the lock if it is free or already this thread's (one more level), else
  // `WouldBlock` without waiting. Never poisoned: this lock does not track panics.
  poison::TryLockResult<ReentrantLockGuard<T>> try_lock() {
    return poison::TryLockResult<ReentrantLockGuard<T>>(
        raw.try_lock(), [this](void* at) { ::new (at) ReentrantLockGuard<T>(this); });
  }

  RawReentrantLock raw;
  T data;
};

}  // namespace quon::std::sync::reentrant_lock

namespace quon::std::sync {
using reentrant_lock::ReentrantLock;
using reentrant_lock::ReentrantLockGuard;
}  // namespace quon::std::sync
