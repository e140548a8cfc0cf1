// `nonpoison::Condvar`: the condition variable of the non-poisoning mutex, identical to the
// poisoning one (one futex sequence word, spurious wake-ups possible, callers loop on
// their condition) except that nothing reports poisoning. Debug: "Condvar { .. }", through
// the shared `poison::condvar::debug_condvar`, which reads nothing of the mutex.
//
//   auto g = queue.lock();
//   while (g->empty()) cv.wait(g);
//   ... elsewhere: push, then cv.notify_one();
#pragma once

#include "core/time.h"
#include "std/sync/nonpoison/mutex.h"
#include "std/sys/sync/condvar/futex.h"

namespace quon::std::sync::nonpoison::condvar {

class Condvar {
 public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  template <class T>
  void wait(mutex::MutexGuard<T>& guard) {
    inner.wait(&guard.mutex()->inner);
  }
  template <class T, class Pred>
  void wait_while(mutex::MutexGuard<T>& guard, Pred condition) {
    while (condition(*guard)) inner.wait(&guard.mutex()->inner);
  }
  // True when the wait ended by the timeout rather than a notification.
  template <class T>
  bool wait_timeout(mutex::MutexGuard<T>& guard, core::time::Duration timeout) {
    return !inner.wait_timeout(&guard.mutex()->inner, timeout);
  }
  void notify_one() { inner.notify_one(); }
  void notify_all() { inner.notify_all(); }

  sys::sync::condvar::futex::Condvar inner;
};

}  // namespace quon::std::sync::nonpoison::condvar
