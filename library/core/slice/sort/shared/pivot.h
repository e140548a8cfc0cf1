// Pivot choice of both quicksorts: the median of three spread positions, and from 64
// elements on the recursive pseudo-median, which replaces each of the three by the
// median of three positions around it while the step between them stays at least 8.
//
// The returned index lies inside the slice; the comparisons read the slice only.
//
//   usize p = choose_pivot(v, is_less);   // v.len >= 8
#pragma once

#include "core/slice.h"
#include "core/types.h"

namespace quon::core::slice::sort::shared::pivot {

// Of a, b, c the median under is_less (for an inconsistent order some one of them).
template <class T, class F>
inline const T* median3(const T* a, const T* b, const T* c, F& is_less) {
  const bool x = is_less(*a, *b);
  const bool y = is_less(*a, *c);
  if (x != y) return a;
  const bool z = is_less(*b, *c);
  return z != x ? c : b;
}

// The pseudo-median of a, b, c, each standing for a stretch of n elements.
template <class T, class F>
const T* median3_rec(const T* a, const T* b, const T* c, usize n, F& is_less) {
  if (n * 8 >= 64) {
    const usize n8 = n / 8;
    a = median3_rec(a, a + n8 * 4, a + n8 * 7, n8, is_less);
    b = median3_rec(b, b + n8 * 4, b + n8 * 7, n8, is_less);
    c = median3_rec(c, c + n8 * 4, c + n8 * 7, n8, is_less);
  }
  return median3(a, b, c, is_less);
}

// The index of the pivot for v (at least 8 elements).
template <class T, class F>
usize choose_pivot(Slice<T> v, F& is_less) {
  const usize len_div_8 = v.len / 8;
  const T* a = v.ptr;
  const T* b = v.ptr + len_div_8 * 4;
  const T* c = v.ptr + len_div_8 * 7;
  const T* m = v.len < 64 ? median3(a, b, c, is_less) : median3_rec(a, b, c, len_div_8, is_less);
  return usize(m - v.ptr);
}

}  // namespace quon::core::slice::sort::shared::pivot
