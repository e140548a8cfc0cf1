// Shared pieces of the small-slice sorts. Here: the panic raised when a comparison
// function is found not to be a total order (detected during a merge).
//
//   if (out_of_order_detected) smallsort::panic_on_ord_violation();
#pragma once

#include "core/export.h"

namespace quon::core::slice::sort::shared::smallsort {

// "user-provided comparison function does not correctly implement a total order".
[[noreturn, gnu::cold]] QUON_EXPORT void panic_on_ord_violation();

}  // namespace quon::core::slice::sort::shared::smallsort
