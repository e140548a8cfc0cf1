// The unstable sort's quicksort: pseudo-median pivot, an in-place partition, the elements
// equal to an ancestor pivot grouped in one pass, the small sort below 33 elements and
// heapsort once the recursion limit runs out.
//
// The partition keeps the moved-out element in a guard (small elements: the branch-free
// partition with one hole) or moves only by swapping (large elements), so a comparison
// that unwinds leaves the slice a permutation of its input.
//
//   quicksort(v, nullptr, shared::recursion_limit(v.len), is_less);
#pragma once

#include <type_traits>

#include "core/slice.h"
#include "core/slice/sort/shared.h"
#include "core/slice/sort/shared/pivot.h"
#include "core/slice/sort/shared/smallsort.h"
#include "core/slice/sort/unstable/heapsort.h"
#include "core/types.h"

namespace quon::core::slice::sort::unstable::quicksort {

namespace detail {

// Partitions base[0..len) by pred(element, *pivot) without branches on the outcome: the
// first element is held aside, leaving a hole that travels to each scanned position.
// Returns the number of elements for which pred holds, which end up in front.
template <class T, class P>
usize partition_lomuto(T* base, usize len, const T* pivot, P& pred) {
  using shared::copy_one;
  using shared::move_one;
  if (len == 0) return 0;
  shared::ManuallyDrop<T> held;
  copy_one(base, &held.value);
  // Wherever the loop stops, the held element fills the hole.
  shared::CopyOnDrop<T> hole{&held.value, base, 1};
  usize lt = 0;
  T* const end = base + len;
  for (T* right = base + 1; right < end; ++right) {
    const bool is_lt = pred(*right, *pivot);
    T* left = base + lt;
    move_one(left, hole.dst);
    copy_one(right, left);
    hole.dst = right;
    lt += is_lt;
  }
  const bool is_lt = pred(held.value, *pivot);
  T* left = base + lt;
  move_one(left, hole.dst);
  hole.dst = left;
  return lt + is_lt;
}

// The same by swapping the misplaced pairs found from both ends: fewer moves, which pays
// for large elements.
template <class T, class P>
usize partition_hoare(T* base, usize len, const T* pivot, P& pred) {
  T* lo = base;
  T* hi = base + len;
  for (;;) {
    while (lo < hi && pred(*lo, *pivot)) ++lo;
    while (lo < hi && !pred(*(hi - 1), *pivot)) --hi;
    if (lo >= hi) break;
    --hi;
    shared::swap_one(lo, hi);
    ++lo;
  }
  return usize(lo - base);
}

// Partitions v around v[pivot_pos]: the k elements for which pred(element, pivot) holds,
// the pivot at v[k], then the rest. Returns k.
template <class T, class P>
usize partition(Slice<T> v, usize pivot_pos, P& pred) {
  shared::swap_one(v.ptr, v.ptr + pivot_pos);
  usize k;
  if constexpr (sizeof(T) <= 16) {
    k = partition_lomuto(v.ptr + 1, v.len - 1, v.ptr, pred);
  } else {
    k = partition_hoare(v.ptr + 1, v.len - 1, v.ptr, pred);
  }
  shared::swap_one(v.ptr, v.ptr + k);
  return k;
}

// The small sort without heap scratch: the general one over a stack buffer when 48
// elements fit in a few kilobytes, else insertion.
template <class T, class F>
void small_sort(Slice<T> v, F& is_less) {
  using namespace shared::smallsort;
  if (v.len < 2) return;
  if constexpr (sizeof(T) * SMALL_SORT_GENERAL_SCRATCH_LEN <= 4096) {
    alignas(T) unsigned char buf[SMALL_SORT_GENERAL_SCRATCH_LEN * sizeof(T)];
    small_sort_general_with_scratch(
        v, Slice<T>{reinterpret_cast<T*>(buf), SMALL_SORT_GENERAL_SCRATCH_LEN}, is_less);
  } else {
    insertion_sort_shift_left(v, 1, is_less);
  }
}

}  // namespace detail

// Sorts v. `ancestor_pivot`, when not null, is the pivot of an enclosing partition whose
// right side v is (it stays in place left of v): no element of v is less than it.
template <class T, class F>
void quicksort(Slice<T> v, const ::std::type_identity_t<T>* ancestor_pivot, u32 limit,
               F& is_less) {
  for (;;) {
    const usize n = v.len;
    if (n <= shared::smallsort::SMALL_SORT_THRESHOLD) {
      detail::small_sort(v, is_less);
      return;
    }
    if (limit == 0) {
      heapsort::heapsort(v, is_less);
      return;
    }
    --limit;
    const usize pivot_pos = shared::pivot::choose_pivot(v, is_less);
    if (ancestor_pivot != nullptr && !is_less(*ancestor_pivot, v.ptr[pivot_pos])) {
      // The pivot equals the ancestor: put its equals in front and skip them.
      auto is_le = [&](const T& e, const T& p) { return !is_less(p, e); };
      const usize eq = detail::partition(v, pivot_pos, is_le);
      v = v.sub(eq + 1, n);
      ancestor_pivot = nullptr;
      continue;
    }
    auto is_lt = [&](const T& e, const T& p) { return is_less(e, p); };
    const usize k = detail::partition(v, pivot_pos, is_lt);
    quicksort(v.sub(0, k), ancestor_pivot, limit, is_less);
    ancestor_pivot = v.ptr + k;
    v = v.sub(k + 1, n);
  }
}

}  // namespace quon::core::slice::sort::unstable::quicksort
