/*
 * Defines the per-thread id slot, constant-initialised to the unassigned value 0.
 */
#include "std/thread/current/id.h"

namespace quon::std::thread::current::id {

constinit thread_local u64 ID = 0;

}  // namespace quon::std::thread::current::id
