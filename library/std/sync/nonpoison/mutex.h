// `nonpoison::Mutex<T>`: the mutex that does not track panicking holders. The same futex
// word as the poisoning mutex and the same guard discipline (the guard releases on
// destruction, also while a panic unwinds through the holder), but no poison flag: a
// panic while holding it leaves the value as it was and the next `lock()` simply gets it.
//
//   constinit nonpoison::mutex::Mutex<int> counter{0};
//   { auto g = counter.lock();  *g += 1; }
//   auto t = counter.try_lock();  if (t.is_locked()) **t.guard() += 1;   // else WouldBlock
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "std/sync/nonpoison.h"
#include "std/sys/sync/mutex/futex.h"

namespace quon::std::sync::nonpoison::mutex {

template <class T>
class Mutex;

template <class T>
class [[nodiscard]] MutexGuard {
 public:
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;
  ~MutexGuard() { lock_->inner.unlock(); }

  T& operator*() const { return lock_->data; }
  T* operator->() const { return &lock_->data; }
  // The mutex held; a condition variable releases and retakes it in place.
  Mutex<T>* mutex() const { return lock_; }

 private:
  friend class Mutex<T>;
  template <class>
  friend class TryLock;
  explicit MutexGuard(Mutex<T>* m) : lock_(m) {}

  Mutex<T>* lock_;
};

// The outcome of `try_lock`: the guard, built in place (guards do not move), or
// `WouldBlock`. The lock is held exactly as long as this object holds the guard.
template <class T>
class [[nodiscard]] TryLock {
 public:
  TryLock(const TryLock&) = delete;
  TryLock& operator=(const TryLock&) = delete;
  ~TryLock() {
    if (locked_) guard()->~MutexGuard<T>();
  }

  bool is_locked() const { return locked_; }
  // Only when `is_locked()`.
  MutexGuard<T>* guard() { return ::std::launder(reinterpret_cast<MutexGuard<T>*>(storage_)); }
  // Only when not `is_locked()`.
  WouldBlock err() const { return WouldBlock{}; }

 private:
  friend class Mutex<T>;
  explicit TryLock(Mutex<T>* m) : locked_(m->inner.try_lock()) {
    if (locked_) ::new (storage_) MutexGuard<T>(m);
  }

  bool locked_;
  alignas(MutexGuard<T>) unsigned char storage_[sizeof(MutexGuard<T>)];
};

template <class T>
class Mutex {
 public:
  constexpr Mutex() requires ::std::is_default_constructible_v<T> : data() {}
  template <class... A>
  constexpr explicit Mutex(A&&... a) : data(::std::forward<A>(a)...) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  MutexGuard<T> lock() {
    inner.lock();
    return MutexGuard<T>(this);
  }
  // Takes the lock only if it is free, without waiting.
  TryLock<T> try_lock() { return TryLock<T>(this); }

  sys::sync::mutex::futex::Mutex inner;
  T data;
};

}  // namespace quon::std::sync::nonpoison::mutex
