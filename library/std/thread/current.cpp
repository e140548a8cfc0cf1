/*
 * Manages the calling thread's slot through its states: empty, being built, holding a handle,
 * destroyed. A handle gets in either by lazy creation or by explicit installation, and both paths
 * enable the exit guard before the slot takes its reference. The exit hook later gives that
 * reference up.
 */
#include "std/thread/current.h"

#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/sys/pal/unix/fatal.h"
#include "std/sys/thread_local/guard/key.h"
#include "std/thread/current/id.h"

namespace quon::std::thread::current {

constinit thread_local usize CURRENT = NONE;

namespace {

constexpr Str REENTRANT_INIT =
    "fatal runtime error: \nAttempted to access thread-local data while allocating said data.\n"
    "Do not access functions that allocate in the global allocator!\n"
    "This is a bug in the global allocator.\n, aborting\n"_s;
constexpr Str AFTER_DESTRUCTION =
    "use of std::thread::current() is not possible after the thread's local data has been "
    "destroyed"_s;

void enable_exit_guard() {
  sys::thread_local_::guard::key::set_exit_hook(release_current);
  sys::thread_local_::guard::key::enable();
}

}  // namespace

Thread init_current(usize state) {
  if (state == BUSY) sys::pal::unix::fatal::rtabort_literal(REENTRANT_INIT);
  if (state == DESTROYED) core::panicking::panic(AFTER_DESTRUCTION, QUON_HERE);
  // Set before the id and handle are made, since allocating may call back into current(); the
  // nested call then sees BUSY and aborts instead of recursing.
  CURRENT = BUSY;
  ThreadId id = id::get_or_init();
  Thread t = Thread::new_(id, None);
  enable_exit_guard();
  // into_raw gives t's reference to the slot, so the caller needs this second one.
  Thread returned = t;
  CURRENT = reinterpret_cast<usize>(t.into_raw());
  return returned;
}

Thread current_or_unnamed() {
  usize slot = CURRENT;
  if (slot == DESTROYED) return Thread::new_(id::get_or_init(), None);
  return current();
}

Option<Thread> set_current(Thread t) {
  if (CURRENT != NONE) return Option<Thread>(static_cast<Thread&&>(t));
  // A thread without an id adopts the handle's; with id 7 already assigned, a handle with id 8 is
  // handed back.
  if (id::ID == 0)
    id::ID = t.id().as_u64();
  else if (id::ID != t.id().as_u64())
    return Option<Thread>(static_cast<Thread&&>(t));
  enable_exit_guard();
  CURRENT = reinterpret_cast<usize>(t.into_raw());
  return None;
}

void release_current() {
  usize slot = CURRENT;
  if (slot <= DESTROYED) return;
  // Stored before the drop, so code that runs while the handle is freed cannot pick up the dying
  // pointer.
  CURRENT = DESTROYED;
  Thread dropped = Thread::from_raw(reinterpret_cast<const thread::Inner*>(slot));
}

}  // namespace quon::std::thread::current
