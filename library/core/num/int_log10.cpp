/*
 * Raises an unwinding panic that reports a location in this function, since callers pass none.
 */
#include "core/num/int_log10.h"

#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::core::num::int_log10 {

void panic_for_nonpositive_argument() {
  panicking::panic(Str::lit("argument of integer logarithm must be positive"), QUON_HERE);
}

}  // namespace quon::core::num::int_log10
