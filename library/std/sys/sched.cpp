/*
 * Lets other runnable threads go first; sched_yield's result is dropped.
 */
#include "std/sys/sched.h"

#include <sched.h>

namespace quon::std::sys::sched {

void yield_now() { ::sched_yield(); }

}  // namespace quon::std::sys::sched
