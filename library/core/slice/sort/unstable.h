// The unstable slice sort: faster than the stable one and without heap memory, but
// elements that compare equal may end up in any order.
//
// Inputs that are already sorted or strictly descending cost n - 1 comparisons (the
// latter is reversed in place); everything else goes to a quicksort whose recursion limit
// 2 * floor(log2(n)) bounds the worst case by falling back to heapsort. A comparison that
// unwinds leaves the slice a permutation of its input; one found to be inconsistent may
// end in the panic `panic_on_ord_violation`.
//
//   u32 xs[] = {3, 1, 2};
//   ipnsort(Slice<u32>{xs, 3}, [](u32 a, u32 b) { return a < b; });   // 1 2 3
#pragma once

#include "core/slice.h"
#include "core/slice/sort/shared.h"
#include "core/slice/sort/unstable/quicksort.h"
#include "core/types.h"

namespace quon::core::slice::sort::unstable {

// Sorts v by is_less, a strict weak order.
template <class T, class F>
void ipnsort(Slice<T> v, F&& is_less) {
  const usize n = v.len;
  if (n < 2) return;
  const shared::RunInfo run = shared::find_existing_run(v, is_less);
  if (run.len == n) {
    if (run.descending) shared::reverse(v.ptr, n);
    return;
  }
  quicksort::quicksort(v, nullptr, shared::recursion_limit(n), is_less);
}

}  // namespace quon::core::slice::sort::unstable
