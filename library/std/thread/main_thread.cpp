/*
 * Stores and reads back one thread identifier through a lock-free atomic word.
 */
#include "std/thread/main_thread.h"

namespace quon::std::thread {

constinit ::std::atomic<u64> MAIN_THREAD_ID{0};

void set_main_thread(ThreadId id) { MAIN_THREAD_ID.store(id.value, ::std::memory_order_release); }

Option<ThreadId> main_thread_id() {
  u64 v = MAIN_THREAD_ID.load(::std::memory_order_acquire);
  // `ThreadId::new_` counts from 1, so 0 can mean unset.
  if (v == 0) return None;
  return ThreadId{v};
}

}  // namespace quon::std::thread
