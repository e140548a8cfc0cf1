/*
 * Raises a panic with a fixed message, reported at the caller's location.
 */
#include "core/str/traits.h"

#include "core/panicking.h"

namespace quon::core::str::traits {

void str_index_overflow_fail(const Location* location) {
  panicking::panic("attempted to index str up to maximum usize"_s, location);
}

}  // namespace quon::core::str::traits
