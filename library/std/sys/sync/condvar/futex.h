// The library's condition variable: one 32-bit sequence counter that every notification
// increments. A waiter reads the counter before it releases the mutex and sleeps only
// while the counter still holds that value, so a notification between the release and
// the sleep is never lost. Wake-ups may be spurious: callers re-check their condition.
//
//   m.lock();
//   while (!ready) cv.wait(&m);
//   m.unlock();               ...elsewhere: ready = true; cv.notify_one();
#pragma once

#include <atomic>

#include "core/export.h"
#include "core/option.h"
#include "core/time.h"
#include "core/types.h"
#include "std/sys/sync/mutex/futex.h"

namespace quon::std::sys::sync::condvar::futex {

using mutex::futex::Mutex;

class Condvar {
 public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  // `m` is held on entry and again on return.
  QUON_EXPORT void wait(Mutex* m);
  // False when the time ran out; the mutex is held again in every case.
  QUON_EXPORT bool wait_timeout(Mutex* m, core::time::Duration timeout);
  QUON_EXPORT void notify_one();
  QUON_EXPORT void notify_all();

  ::std::atomic<u32> futex{0};
};
static_assert(sizeof(Condvar) == 4);

}  // namespace quon::std::sys::sync::condvar::futex
