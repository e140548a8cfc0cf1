// The thread-exit guard: one process-wide pthread key whose destructor runs, at the exit
// of every thread that enabled it, the thread-local destructors registered on the
// fallback list and then the exit hook (the release of the thread's current handle).
//
// The key is created on first use and published with compare-exchange; a creator that
// loses deletes its surplus key. The static word uses 0 for "not created yet", so a key
// that happens to be 0 is replaced by a second one (created before the first is deleted,
// so the second cannot be 0 again) and kept.
//
//   key::set_exit_hook(release_current);   key::enable();   // at thread exit: run()
#pragma once

#include <atomic>

#include "core/types.h"

namespace quon::std::sys::thread_local_::guard::key {

// 0 until the key exists; then the key.
extern constinit ::std::atomic<u32> KEY;

// What runs last at thread exit (set by the thread-identity layer before it enables the
// guard): it releases the thread's current handle.
using ExitHook = void (*)();
void set_exit_hook(ExitHook hook);

// Makes sure the key exists and has a non-null value in the calling thread.
void enable();

// The key's destructor (what `enable` arms): the fallback destructors, then the exit
// hook. The value is ignored.
void run(void* value);

}  // namespace quon::std::sys::thread_local_::guard::key
