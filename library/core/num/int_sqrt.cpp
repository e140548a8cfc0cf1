/*
 * Raises an unwinding panic located in this function itself, as callers hand over no location.
 */
#include "core/num/int_sqrt.h"

#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::core::num::int_sqrt {

void panic_for_negative_argument() {
  panicking::panic(Str::lit("argument of integer square root cannot be negative"), QUON_HERE);
}

}  // namespace quon::core::num::int_sqrt
