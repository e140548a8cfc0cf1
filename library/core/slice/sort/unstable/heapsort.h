// The unstable sort's fallback when its quicksort recurses too deep: an in-place heapsort,
// O(n log n) in every case. It moves elements only by swapping, so a comparison that
// unwinds leaves the slice a permutation of its input.
//
//   heapsort(v, is_less);
#pragma once

#include "core/slice.h"
#include "core/slice/sort/shared.h"
#include "core/types.h"

namespace quon::core::slice::sort::unstable::heapsort {

namespace detail {
// Sifts v[node] down the heap formed by v[0..len).
template <class T, class F>
inline void sift_down(T* v, usize len, usize node, F& is_less) {
  for (;;) {
    usize child = 2 * node + 1;
    if (child >= len) return;
    if (child + 1 < len && is_less(v[child], v[child + 1])) ++child;
    if (!is_less(v[node], v[child])) return;
    shared::swap_one(v + node, v + child);
    node = child;
  }
}
}  // namespace detail

template <class T, class F>
void heapsort(Slice<T> v, F& is_less) {
  const usize n = v.len;
  // One countdown: first the heap is built (i >= n), then the maximum moves to the end.
  for (usize i = n + n / 2; i-- > 0;) {
    if (i >= n) {
      detail::sift_down(v.ptr, n, i - n, is_less);
    } else {
      shared::swap_one(v.ptr, v.ptr + i);
      detail::sift_down(v.ptr, i, 0, is_less);
    }
  }
}

}  // namespace quon::core::slice::sort::unstable::heapsort
