// `RwLock<T>`: many readers or one writer, with writer priority (see the raw lock in
// std/sys/sync/rwlock/futex.h) and poisoning. Fields in order: the state word, the
// writer-notify counter, the poison flag, the value. Read guards never poison; a write
// guard dropped while its thread panics does.
//
//   constinit RwLock<Config> config;
//   { RwLockReadGuard<Config> r = config.read();  use(*r); }
//   { RwLockWriteGuard<Config> w = config.write();  w->level = 3; }
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "std/sync/poison.h"
#include "std/sys/sync/rwlock/futex.h"

namespace quon::std::sync::poison::rwlock {

template <class T>
class RwLock;

template <class T>
class [[nodiscard]] RwLockReadGuard {
 public:
  RwLockReadGuard(const RwLockReadGuard&) = delete;
  RwLockReadGuard& operator=(const RwLockReadGuard&) = delete;
  ~RwLockReadGuard() { lock_->inner.read_unlock(); }
  const T& operator*() const { return lock_->data; }
  const T* operator->() const { return &lock_->data; }
  bool is_poisoned() const { return poisoned_; }

 private:
  friend class RwLock<T>;
  explicit RwLockReadGuard(RwLock<T>* l) : lock_(l), poisoned_(l->poison.get()) {}
  RwLock<T>* lock_;
  bool poisoned_;
};

template <class T>
class [[nodiscard]] RwLockWriteGuard {
 public:
  RwLockWriteGuard(const RwLockWriteGuard&) = delete;
  RwLockWriteGuard& operator=(const RwLockWriteGuard&) = delete;
  ~RwLockWriteGuard() {
    lock_->poison.done(poison_);
    lock_->inner.write_unlock();
  }
  T& operator*() const { return lock_->data; }
  T* operator->() const { return &lock_->data; }
  bool is_poisoned() const { return poisoned_; }

 private:
  friend class RwLock<T>;
  explicit RwLockWriteGuard(RwLock<T>* l)
      : lock_(l), poison_(l->poison.guard()), poisoned_(l->poison.get()) {}
  RwLock<T>* lock_;
  PoisonGuard poison_;
  bool poisoned_;
};

template <class T>
class RwLock {
 public:
  constexpr RwLock() requires ::std::is_default_constructible_v<T> : data() {}
  template <class... A>
  constexpr explicit RwLock(A&&... a) : data(::std::forward<A>(a)...) {}
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  RwLockReadGuard<T> read() {
    inner.read();
    return RwLockReadGuard<T>(this);
  }
  RwLockWriteGuard<T> write() {
    inner.write();
    return RwLockWriteGuard<T>(this);
  }
  // The non-blocking forms: the guard (marked poisoned as `read`/`write` would), or
  // `WouldBlock` when a writer holds it (for `try_read`) or anyone does (for `try_write`).
  TryLockResult<RwLockReadGuard<T>> try_read() {
    return TryLockResult<RwLockReadGuard<T>>(
        inner.try_read(), [this](void* at) { ::new (at) RwLockReadGuard<T>(this); });
  }
  TryLockResult<RwLockWriteGuard<T>> try_write() {
    return TryLockResult<RwLockWriteGuard<T>>(
        inner.try_write(), [this](void* at) { ::new (at) RwLockWriteGuard<T>(this); });
  }
  bool is_poisoned() const { return poison.get(); }
  void clear_poison() { poison.clear(); }

  sys::sync::rwlock::futex::RwLock inner;
  Flag poison;
  T data;
};

}  // namespace quon::std::sync::poison::rwlock

namespace quon::std::sync {
using poison::rwlock::RwLock;
using poison::rwlock::RwLockReadGuard;
using poison::rwlock::RwLockWriteGuard;
}  // namespace quon::std::sync
