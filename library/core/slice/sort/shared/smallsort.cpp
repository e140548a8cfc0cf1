/*
 * Raises a fixed-text panic for an inconsistent comparison function.
 */
#include "core/panicking.h"
#include "core/slice/sort/shared/smallsort.h"

namespace quon::core::slice::sort::shared::smallsort {

namespace {
constexpr Str ORD_VIOLATION =
    "user-provided comparison function does not correctly implement a total order"_s;
}

// No location is passed in, so the panic carries this spot.
void panic_on_ord_violation() { panicking::panic(ORD_VIOLATION, QUON_HERE); }

}  // namespace quon::core::slice::sort::shared::smallsort
