// The physical merge of two adjacent sorted runs of the stable sort, through scratch
// memory that holds the shorter run.
//
// Stable: of equal elements the left run's come first. When the right run is the shorter
// the merge runs from the back, else from the front. The elements held in scratch are
// moved into the gap by a guard, so a comparison that unwinds leaves the slice a
// permutation of its input.
//
//   merge(v, mid, scratch, is_less);   // v[0..mid) and v[mid..) sorted, scratch >= shorter
#pragma once

#include "core/slice.h"
#include "core/slice/sort/shared.h"
#include "core/types.h"

namespace quon::core::slice::sort::stable::merge {

// Merges the sorted runs v[0..mid) and v[mid..) in place; scratch holds at least
// min(mid, v.len - mid) elements.
template <class T, class F>
void merge(Slice<T> v, usize mid, Slice<T> scratch, F& is_less) {
  using shared::copy_one;
  const usize n = v.len;
  if (mid == 0 || mid >= n) return;
  const usize right_len = n - mid;
  const usize shorter = mid < right_len ? mid : right_len;
  T* const v_mid = v.ptr + mid;
  T* const v_end = v.ptr + n;
  T* const s = scratch.ptr;
  shared::copy_n(right_len < mid ? v_mid : v.ptr, s, shorter);
  // The scratch's unmerged elements [src, src + n) belong at dst: the gap between what has
  // been merged and what is still in place in the slice.
  shared::CopyOnDrop<T> rest{s, nullptr, shorter};
  if (right_len < mid) {
    // From the back: the larger of the two tails moves to the back of the output, the
    // left one only when the right one is less than it.
    T* left_end = v_mid;
    T* out = v_end;
    const T* right_end = s + shorter;
    rest.dst = left_end;
    while (left_end != v.ptr && right_end != s) {
      const bool take_left = is_less(*(right_end - 1), *(left_end - 1));
      --out;
      copy_one(shared::select<const T>(take_left, left_end - 1, right_end - 1), out);
      left_end -= take_left;
      right_end -= !take_left;
      rest.dst = left_end;
      rest.n = usize(right_end - s);
    }
  } else {
    // From the front: the right run's head moves only when it is less than the left's.
    const T* left = s;
    const T* const left_end = s + shorter;
    T* right = v_mid;
    T* out = v.ptr;
    rest.dst = out;
    while (left != left_end && right != v_end) {
      const bool take_right = is_less(*right, *left);
      copy_one(shared::select<const T>(take_right, right, left), out);
      ++out;
      right += take_right;
      left += !take_right;
      rest.src = left;
      rest.dst = out;
      rest.n = usize(left_end - left);
    }
  }
}

}  // namespace quon::core::slice::sort::stable::merge
