// The calling thread's own operations: parking on its handle, sleeping, giving up the
// processor. `sleep` of zero returns without a system call and longer sleeps are split
// into the kernel's 32-bit-second pieces; `sleep_until` sleeps to an absolute point of
// the monotonic clock. `park` and `park_timeout` must not unwind: should obtaining the
// handle or parking fail that way, the process aborts ("an irrecoverable error occurred
// while synchronizing threads").
//
//   std::thread::sleep(Duration::from_millis(10));
//   std::thread::park();          // until some thread unparks this one's handle
#pragma once

#include "core/export.h"
#include "core/time.h"
#include "std/time.h"

namespace quon::std::thread {

QUON_EXPORT void park();
QUON_EXPORT void park_timeout(core::time::Duration d);
QUON_EXPORT void park_timeout_ms(u32 ms);
QUON_EXPORT void sleep(core::time::Duration d);
QUON_EXPORT void sleep_ms(u32 ms);
QUON_EXPORT void sleep_until(time::Instant deadline);
QUON_EXPORT void yield_now();

}  // namespace quon::std::thread
