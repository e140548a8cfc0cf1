// The main thread's identifier: 0 until runtime start-up stores the `ThreadId` of the
// thread that runs the program's entry point; never changed afterwards. The main thread's
// name "main" is derived from it by comparing identifiers, so naming it needs no handle
// and no allocation.
//
//   Option<ThreadId> main = std::thread::main_thread_id();
//   bool is_main = main.is_some() && *main == std::thread::current::id::get_or_init();
#pragma once

#include <atomic>

#include "core/option.h"
#include "std/thread/id.h"

namespace quon::std::thread {

extern constinit ::std::atomic<u64> MAIN_THREAD_ID;

// Published with release ordering, once, by start-up.
inline void set_main_thread(ThreadId id) { MAIN_THREAD_ID.store(id.value, ::std::memory_order_release); }

// The main thread's identifier, or nothing before start-up recorded it.
inline Option<ThreadId> main_thread_id() {
  u64 v = MAIN_THREAD_ID.load(::std::memory_order_acquire);
  if (v == 0) return None;
  return ThreadId{v};
}

}  // namespace quon::std::thread
