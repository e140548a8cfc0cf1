// What the stable and the unstable slice sorts share: bitwise moves of elements, raw
// element storage, the guards that put elements back when a comparison unwinds, and the
// detection of a run already present at the start of a slice.
//
// Elements are relocated bitwise and never constructed, assigned or destroyed by the
// sorts: at every point where the comparison may unwind, each element of the input lives
// in the slice exactly once (a copy held aside in scratch or in a `ManuallyDrop` is
// written back by a guard), so the caller's destructors later run once per element.
//
//   ManuallyDrop<T> tmp;  copy_one(&v[i], &tmp.value);
//   CopyOnDrop<T> back{&tmp.value, &v[j], 1};   // v[j] gets the element however we leave
//   RunInfo r = find_existing_run(v, is_less);   // r.len == v.len: already sorted or reversed
#pragma once

#include "core/slice.h"
#include "core/types.h"

namespace quon::core::slice::sort::shared {

// Storage for one element that is never constructed or destroyed on its own: it holds a
// bitwise copy of an element that lives in the slice (or is about to again).
template <class T>
union ManuallyDrop {
  ManuallyDrop() {}
  ~ManuallyDrop() {}
  T value;
};

template <class T>
inline void copy_one(const T* src, T* dst) {
  __builtin_memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T));
}
// The same where `src` and `dst` may be one place.
template <class T>
inline void move_one(const T* src, T* dst) {
  __builtin_memmove(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T));
}
template <class T>
inline void copy_n(const T* src, T* dst, usize n) {
  __builtin_memcpy(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
}
template <class T>
inline void swap_one(T* a, T* b) {
  ManuallyDrop<T> t;
  copy_one(a, &t.value);
  copy_one(b, a);
  copy_one(&t.value, b);
}
template <class T>
inline void reverse(T* p, usize n) {
  for (usize i = 0, j = n; i + 1 < j; ++i) swap_one(p + i, p + --j);
}

// `c ? a : b` without a branch on c: the outcome of a comparison is unpredictable on
// random input, and a mispredicted branch costs more than the arithmetic.
template <class T>
inline T* select(bool c, T* a, T* b) {
  const usize m = usize(0) - usize(c);
  return reinterpret_cast<T*>((reinterpret_cast<usize>(a) & m) |
                              (reinterpret_cast<usize>(b) & ~m));
}

// Copies `n` elements from `src` to `dst` when it goes out of scope, also when a
// comparison unwinds: stages that hold elements aside finish (or undo) their work here.
template <class T>
struct CopyOnDrop {
  const T* src;
  T* dst;
  usize n;
  ~CopyOnDrop() { copy_n(src, dst, n); }
};

// floor(log2(n)) for n > 0.
inline constexpr u32 ilog2(usize n) { return 31 - u32(__builtin_clz(n)); }
// The quicksorts' recursion limit for a slice of n elements.
inline constexpr u32 recursion_limit(usize n) { return 2 * ilog2(n | 1); }

struct RunInfo {
  usize len;
  bool descending;  // strictly descending; a non-descending run otherwise
};

// The run at the start of `v`: strictly descending when the second element is less than
// the first, else non-descending. Costs len - 1 comparisons (none below 2 elements).
template <class T, class F>
RunInfo find_existing_run(Slice<T> v, F& is_less) {
  const usize n = v.len;
  if (n < 2) return RunInfo{n, false};
  usize i = 2;
  const bool descending = is_less(v.ptr[1], v.ptr[0]);
  if (descending) {
    while (i < n && is_less(v.ptr[i], v.ptr[i - 1])) ++i;
  } else {
    while (i < n && !is_less(v.ptr[i], v.ptr[i - 1])) ++i;
  }
  return RunInfo{i, descending};
}

}  // namespace quon::core::slice::sort::shared
