// The calling thread's handle. `CURRENT` is a pointer-sized thread-local slot: 0 no
// handle yet, 1 being created, 2 the thread's local data has been destroyed, anything
// else the inner-record address of the handle (the slot owns one strong reference).
// After the first call `current()` is one thread-local read and one atomic increment;
// creation lives out of line. Creating or installing a handle enables the thread-exit
// guard, which stores 2 and drops the slot's reference after every other thread-local
// destructor ran.
//
//   Thread me = current::current();
//   Thread maybe = current::current_or_unnamed();    // also from destructors at exit
#pragma once

#include "core/export.h"
#include "core/types.h"
#include "std/thread/thread.h"

namespace quon::std::thread::current {

inline constexpr usize NONE = 0;
inline constexpr usize BUSY = 1;
inline constexpr usize DESTROYED = 2;

QUON_EXPORT extern constinit thread_local usize CURRENT;

[[gnu::cold, gnu::noinline]] QUON_EXPORT Thread init_current(usize state);

inline Thread current() {
  usize slot = CURRENT;
  if (slot > DESTROYED) {
    Thread t = Thread::from_raw(reinterpret_cast<const thread::Inner*>(slot));
    Thread copy = t;
    (void)t.into_raw();  // the slot keeps its reference
    return copy;
  }
  return init_current(slot);
}

// As `current`, but after the thread's local data was destroyed a fresh, unregistered
// handle with the thread's id and no name.
QUON_EXPORT Thread current_or_unnamed();

// Installs `t` as the calling thread's handle. Refused (the handle comes back) when the
// thread has one already or its id differs from `t`'s.
QUON_EXPORT Option<Thread> set_current(Thread t);

// The thread-exit step: store 2 and drop the slot's reference, if it holds a handle.
void release_current();

}  // namespace quon::std::thread::current
