// The calling thread's identifier slot: a thread-local 64-bit value, 0 until the thread is
// first given a `ThreadId`, then fixed for the thread's life. Whoever first needs the
// identifier (start-up, the reentrant lock, the current-thread handle) assigns it, so all
// of them agree on one number.
//
//   ThreadId me = std::thread::current::id::get_or_init();
//   Option<ThreadId> maybe = std::thread::current::id::get();
#pragma once

#include "core/export.h"
#include "core/option.h"
#include "core/types.h"
#include "std/thread/id.h"

namespace quon::std::thread::current::id {

QUON_EXPORT extern constinit thread_local u64 ID;

// The identifier, if this thread has one already.
inline Option<ThreadId> get() {
  u64 v = ID;
  if (v == 0) return None;
  return ThreadId{v};
}

// The identifier, assigning a fresh one first if the thread has none.
inline ThreadId get_or_init() {
  u64 v = ID;
  if (v != 0) return ThreadId{v};
  ThreadId fresh = ThreadId::new_();
  ID = fresh.value;
  return fresh;
}

}  // namespace quon::std::thread::current::id
