// Giving up the processor: the back-off of the library's simple spinning locks.
//
//   while (!try_lock()) std::sys::sched::yield_now();
#pragma once

namespace quon::std::sys::sched {

void yield_now();

}  // namespace quon::std::sys::sched
