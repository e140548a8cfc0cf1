// `Mutex<T>`: a value reachable only while the lock is held, with poisoning. Fields in
// order: the futex word, the poison flag, the value. `lock()` returns a guard that gives
// access to the value and releases on destruction, also while a panic unwinds through
// the holder (which then poisons the mutex). A poisoned mutex still locks; the guard says
// so.
//
//   constinit Mutex<int> counter{0};
//   { MutexGuard<int> g = counter.lock();  *g += 1;  if (g.is_poisoned()) ...; }
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/option.h"
#include "std/sync/poison.h"
#include "std/sys/sync/mutex/futex.h"

namespace quon::std::sync::poison::mutex {

template <class T>
class Mutex;

template <class T>
class [[nodiscard]] MutexGuard {
 public:
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;
  ~MutexGuard() {
    lock_->poison.done(poison_);
    lock_->inner.unlock();
  }

  T& operator*() const { return lock_->data; }
  T* operator->() const { return &lock_->data; }
  // The mutex was poisoned when this guard took it.
  bool is_poisoned() const { return poisoned_; }
  // The mutex held; a condition variable releases and retakes it in place.
  Mutex<T>* mutex() const { return lock_; }

 private:
  friend class Mutex<T>;
  explicit MutexGuard(Mutex<T>* m)
      : lock_(m), poison_(m->poison.guard()), poisoned_(m->poison.get()) {}

  Mutex<T>* lock_;
  PoisonGuard poison_;
  bool poisoned_;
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
  // Takes the lock only if it is free: the guard (marked poisoned if a holder panicked),
  // or `WouldBlock` without waiting.
  TryLockResult<MutexGuard<T>> try_lock() {
    return TryLockResult<MutexGuard<T>>(inner.try_lock(),
                                        [this](void* at) { ::new (at) MutexGuard<T>(this); });
  }

  bool is_poisoned() const { return poison.get(); }
  void clear_poison() { poison.clear(); }

  sys::sync::mutex::futex::Mutex inner;
  Flag poison;
  T data;
};

}  // namespace quon::std::sync::poison::mutex

namespace quon::std::sync {
using poison::mutex::Mutex;
using poison::mutex::MutexGuard;
using poison::TryLockError;
using poison::TryLockResult;
}  // namespace quon::std::sync
