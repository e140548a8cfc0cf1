// `Condvar`: waits for a condition protected by a `Mutex<T>`. `wait` releases the guard's
// mutex, sleeps until notified and retakes it before returning; wake-ups may be spurious,
// so callers loop on their condition. With the poisoning mutex the result says whether it
// was poisoned when retaken; the same condition variable serves the non-poisoning mutex
// (`nonpoison::condvar::Condvar` is this type). Debug: "Condvar { .. }".
//
//   MutexGuard<Queue> g = queue.lock();
//   while (g->empty()) cv.wait(g);
//   ... elsewhere: push, then cv.notify_one();
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/time.h"
#include "std/sync/nonpoison/mutex.h"
#include "std/sync/poison/mutex.h"
#include "std/sys/sync/condvar/futex.h"

namespace quon::std::sync::poison::condvar {

// What a timed wait ended with.
struct WaitTimeoutResult {
  bool timed_out;
  bool poisoned;
};

class Condvar {
 public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  // True when the mutex is poisoned on return.
  template <class T>
  bool wait(mutex::MutexGuard<T>& guard) {
    inner.wait(&guard.mutex()->inner);
    return guard.mutex()->is_poisoned();
  }
  template <class T, class Pred>
  bool wait_while(mutex::MutexGuard<T>& guard, Pred condition) {
    while (condition(*guard)) inner.wait(&guard.mutex()->inner);
    return guard.mutex()->is_poisoned();
  }
  template <class T>
  WaitTimeoutResult wait_timeout(mutex::MutexGuard<T>& guard, core::time::Duration timeout) {
    bool woken = inner.wait_timeout(&guard.mutex()->inner, timeout);
    return {!woken, guard.mutex()->is_poisoned()};
  }
  // The same waits with the non-poisoning mutex, which has nothing to report.
  template <class T>
  void wait(nonpoison::mutex::MutexGuard<T>& guard) {
    inner.wait(&guard.mutex()->inner);
  }
  template <class T, class Pred>
  void wait_while(nonpoison::mutex::MutexGuard<T>& guard, Pred condition) {
    while (condition(*guard)) inner.wait(&guard.mutex()->inner);
  }
  // True when the wait ended by the timeout rather than a notification.
  template <class T>
  bool wait_timeout(nonpoison::mutex::MutexGuard<T>& guard, core::time::Duration timeout) {
    return !inner.wait_timeout(&guard.mutex()->inner, timeout);
  }

  void notify_one() { inner.notify_one(); }
  void notify_all() { inner.notify_all(); }

  sys::sync::condvar::futex::Condvar inner;
};

QUON_EXPORT core::fmt::Result debug_condvar(const void* c, core::fmt::Formatter* f);

}  // namespace quon::std::sync::poison::condvar

namespace quon::std::sync {
using poison::condvar::Condvar;
using poison::condvar::WaitTimeoutResult;
}  // namespace quon::std::sync
