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
void set_main_thread(ThreadId id);

// The main thread's identifier, or nothing before start-up recorded it. Out of line: the
// word is the library's own, not interface.
Option<ThreadId> main_thread_id();

}  // namespace quon::std::thread
