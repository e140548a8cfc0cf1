// The stable sort's quicksort: for stretches of input without useful runs. It partitions
// stably through scratch memory around a pseudo-median pivot, groups the elements equal
// to an ancestor pivot in one pass, and hands a slice on to the run-merging sort when
// the recursion limit runs out, which bounds the work at O(n log n).
//
// Scratch holds at least max(v.len, 48) elements. The slice is written only after each
// partition's comparisons, so a comparison that unwinds leaves it a permutation of its
// input.
//
//   quicksort(v, scratch, shared::recursion_limit(v.len), nullptr, is_less);
#pragma once

#include <type_traits>

#include "core/slice.h"
#include "core/slice/sort/shared.h"
#include "core/slice/sort/shared/pivot.h"
#include "core/slice/sort/shared/smallsort.h"
#include "core/types.h"

namespace quon::core::slice::sort::stable::drift {
template <class T, class F>
void sort(Slice<T> v, Slice<T> scratch, bool eager_sort, F& is_less);
}  // namespace quon::core::slice::sort::stable::drift

namespace quon::core::slice::sort::stable::quicksort {

// Partitions v stably by pred(element, pivot) through scratch (at least v.len elements):
// the elements for which it holds first, in their order, then the others in theirs.
// The pivot, v[pivot_pos], is not compared with itself: it goes to the front when
// `pivot_goes_left`, else to the back. Returns the number of elements in front.
template <class T, class P>
usize stable_partition(Slice<T> v, Slice<T> scratch, usize pivot_pos, bool pivot_goes_left,
                       P& pred) {
  using shared::copy_one;
  const usize n = v.len;
  const T* const src = v.ptr;
  T* const s = scratch.ptr;
  const T* const pivot = src + pivot_pos;
  usize lt = 0;
  // Element i goes to the front slot s[lt] or to the back slot s[n - 1 - (i - lt)]. Both
  // are free, so a small element is written to both and the count decides which one it
  // keeps (the other is written again later); a large one is written once, to the slot
  // chosen without a branch.
  auto step = [&](usize i, bool goes_left) {
    T* const back = s + (n - 1 - i + lt);
    if constexpr (sizeof(T) <= 16) {
      copy_one(src + i, s + lt);
      copy_one(src + i, back);
    } else {
      copy_one(src + i, shared::select(goes_left, s + lt, back));
    }
    lt += goes_left;
  };
  usize i = 0;
  for (usize stop = pivot_pos;; stop = n) {
    for (; i + 4 <= stop; i += 4) {
      step(i, pred(src[i], *pivot));
      step(i + 1, pred(src[i + 1], *pivot));
      step(i + 2, pred(src[i + 2], *pivot));
      step(i + 3, pred(src[i + 3], *pivot));
    }
    for (; i < stop; ++i) step(i, pred(src[i], *pivot));
    if (stop == n) break;
    step(i, pivot_goes_left);
    ++i;
  }
  shared::copy_n(s, v.ptr, lt);
  T* dst = v.ptr + lt;
  for (usize j = n; j-- > lt;) copy_one(s + j, dst++);
  return lt;
}

// Sorts v stably. `ancestor_pivot`, when not null, is a copy of the pivot of an
// enclosing partition whose right side v is: no element of v is less than it.
template <class T, class F>
void quicksort(Slice<T> v, Slice<T> scratch, u32 limit,
               const ::std::type_identity_t<T>* ancestor_pivot, F& is_less) {
  for (;;) {
    const usize n = v.len;
    if (n <= shared::smallsort::SMALL_SORT_THRESHOLD) {
      shared::smallsort::small_sort_general_with_scratch(v, scratch, is_less);
      return;
    }
    if (limit == 0) {
      drift::sort(v, scratch, true, is_less);
      return;
    }
    --limit;
    const usize pivot_pos = shared::pivot::choose_pivot(v, is_less);
    // The pivot moves in the partition; the right side's recursion compares with a copy.
    shared::ManuallyDrop<T> pivot_copy;
    shared::copy_one(v.ptr + pivot_pos, &pivot_copy.value);

    bool equal_partition =
        ancestor_pivot != nullptr && !is_less(*ancestor_pivot, v.ptr[pivot_pos]);
    usize k = 0;
    if (!equal_partition) {
      auto is_lt = [&](const T& e, const T& p) { return is_less(e, p); };
      k = stable_partition(v, scratch, pivot_pos, false, is_lt);
      // k == 0: the pivot is a minimum and the slice unchanged; group its equals instead.
      equal_partition = k == 0;
    }
    if (equal_partition) {
      auto is_le = [&](const T& e, const T& p) { return !is_less(p, e); };
      const usize eq = stable_partition(v, scratch, pivot_pos, true, is_le);
      v = v.sub(eq, n);
      ancestor_pivot = nullptr;
      continue;
    }
    quicksort(v.sub(k, n), scratch, limit, &pivot_copy.value, is_less);
    v = v.sub(0, k);
  }
}

}  // namespace quon::core::slice::sort::stable::quicksort

#include "core/slice/sort/stable/drift.h"
