/*
 * Panics when one more nested acquisition would overflow the 32-bit count.
 */
#include "std/sync/reentrant_lock.h"

#include "core/option/unwrap_failed.h"
#include "core/panic/location.h"

namespace quon::std::sync::reentrant_lock {

// Callers test before incrementing, so lock_count stays at 4294967295 instead of wrapping to 0.
void count_overflow() {
  core::option::expect_failed("lock count overflow in reentrant mutex"_s,
                              QUON_HERE_IN("library/std/src/sync/reentrant_lock"));
}

}  // namespace quon::std::sync::reentrant_lock
