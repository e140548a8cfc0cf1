// The sorts of short slices that both slice sorts end in: the branch-free four- and
// eight-element stable sorts, insertion, and the general small sort that seeds two halves
// in scratch memory, extends them by insertion and merges them back from both ends.
//
// All of them are stable, and after an unwinding comparison each leaves its slice a
// permutation of its input. The merge from both ends is where an inconsistent comparison
// shows: the two directions must meet exactly, and `panic_on_ord_violation` reports when
// they do not. Scratch is uninitialised element storage; the general small sort writes
// the slice only in its final merge, and gives it back its input elements from the
// scratch should that merge unwind or find the ends apart.
//
//   alignas(T) unsigned char buf[SMALL_SORT_GENERAL_SCRATCH_LEN * sizeof(T)];
//   small_sort_general_with_scratch(v, Slice<T>{reinterpret_cast<T*>(buf),
//                                   SMALL_SORT_GENERAL_SCRATCH_LEN}, is_less);   // v.len <= 32
#pragma once

#include "core/export.h"
#include "core/slice.h"
#include "core/slice/sort/shared.h"
#include "core/types.h"

namespace quon::core::slice::sort::shared::smallsort {

// "user-provided comparison function does not correctly implement a total order".
[[noreturn, gnu::cold]] QUON_EXPORT void panic_on_ord_violation();

// The longest slice the small sorts take, and the scratch the general one needs for it
// (n + 16 elements: the two eight-element sorts work above the n seeded elements).
inline constexpr usize SMALL_SORT_THRESHOLD = 32;
inline constexpr usize SMALL_SORT_GENERAL_SCRATCH_LEN = SMALL_SORT_THRESHOLD + 16;

// Inserts *tail into the sorted range [begin, tail): moves it left past every element
// it is less than. The hole left behind is filled however the loop ends.
template <class T, class F>
inline void insert_tail(T* begin, T* tail, F& is_less) {
  if (!is_less(*tail, *(tail - 1))) return;
  ManuallyDrop<T> tmp;
  copy_one(tail, &tmp.value);
  CopyOnDrop<T> hole{&tmp.value, tail, 1};
  do {
    copy_one(hole.dst - 1, hole.dst);
    --hole.dst;
  } while (hole.dst != begin && is_less(tmp.value, *(hole.dst - 1)));
}

// Sorts v by insertion, v[0..offset) being sorted already (offset >= 1).
template <class T, class F>
void insertion_sort_shift_left(Slice<T> v, usize offset, F& is_less) {
  for (usize i = offset; i < v.len; ++i) insert_tail(v.ptr, v.ptr + i, is_less);
}

// Sorts src[0..4) stably into dst[0..4) with five comparisons and no branches.
template <class T, class F>
inline void sort4_stable(const T* src, T* dst, F& is_less) {
  const bool c1 = is_less(src[1], src[0]);
  const bool c2 = is_less(src[3], src[2]);
  const T* a = src + c1;
  const T* b = src + !c1;
  const T* c = src + 2 + c2;
  const T* d = src + 2 + !c2;
  const bool c3 = is_less(*c, *a);
  const bool c4 = is_less(*d, *b);
  const T* min = c3 ? c : a;
  const T* max = c4 ? b : d;
  const T* unknown_left = c3 ? a : (c4 ? c : b);
  const T* unknown_right = c4 ? d : (c3 ? b : c);
  const bool c5 = is_less(*unknown_right, *unknown_left);
  const T* lo = c5 ? unknown_right : unknown_left;
  const T* hi = c5 ? unknown_left : unknown_right;
  copy_one(min, dst);
  copy_one(lo, dst + 1);
  copy_one(hi, dst + 2);
  copy_one(max, dst + 3);
}

// Merges the sorted halves src[0..n/2) and src[n/2..n) into dst[0..n), one element from
// each end per step. False when the ends did not meet: the comparison is inconsistent and
// dst may hold some elements twice and miss others (src still holds each once).
template <class T, class F>
inline bool bidirectional_merge(const T* src, usize n, T* dst, F& is_less) {
  const usize half = n / 2;
  const T* left = src;
  const T* right = src + half;
  const T* left_end = src + half;  // one past the left half's unmerged tail
  const T* right_end = src + n;
  T* out = dst;
  T* out_end = dst + n;
  for (usize i = 0; i < half; ++i) {
    const bool take_right = is_less(*right, *left);
    copy_one(select(take_right, right, left), out);
    right += take_right;
    left += !take_right;
    ++out;

    const bool take_left = is_less(*(right_end - 1), *(left_end - 1));
    --out_end;
    copy_one(select(take_left, left_end - 1, right_end - 1), out_end);
    left_end -= take_left;
    right_end -= !take_left;
  }
  if (n % 2 != 0) {
    const bool left_nonempty = left < left_end;
    copy_one(select(left_nonempty, left, right), out);
    left += left_nonempty;
    right += !left_nonempty;
  }
  return left == left_end && right == right_end;
}

// Sorts src[0..8) stably into dst[0..8), using tmp[0..8) as working room.
template <class T, class F>
inline void sort8_stable(const T* src, T* dst, T* tmp, F& is_less) {
  sort4_stable(src, tmp, is_less);
  sort4_stable(src + 4, tmp + 4, is_less);
  if (!bidirectional_merge(tmp, 8, dst, is_less)) panic_on_ord_violation();
}

// Sorts v (at most 32 elements) stably; scratch holds at least v.len + 16 elements.
template <class T, class F>
void small_sort_general_with_scratch(Slice<T> v, Slice<T> scratch, F& is_less) {
  const usize n = v.len;
  if (n < 2) return;
  T* s = scratch.ptr;
  const usize half = n / 2;
  usize presorted;
  if (n >= 16) {
    sort8_stable(v.ptr, s, s + n, is_less);
    sort8_stable(v.ptr + half, s + half, s + n + 8, is_less);
    presorted = 8;
  } else if (n >= 8) {
    sort4_stable(v.ptr, s, is_less);
    sort4_stable(v.ptr + half, s + half, is_less);
    presorted = 4;
  } else {
    copy_one(v.ptr, s);
    copy_one(v.ptr + half, s + half);
    presorted = 1;
  }
  // Up to here only the scratch was written: the slice still holds its input.
  const usize offsets[2] = {0, half};
  for (usize offset : offsets) {
    const usize region_len = offset == 0 ? half : n - half;
    T* region = s + offset;
    for (usize i = presorted; i < region_len; ++i) {
      copy_one(v.ptr + offset + i, region + i);
      insert_tail(region, region + i, is_less);
    }
  }
  // The scratch now holds every element once; should the merge unwind or find the
  // comparison inconsistent, the slice gets them back from there.
  CopyOnDrop<T> restore{s, v.ptr, n};
  if (bidirectional_merge(s, n, v.ptr, is_less)) {
    restore.n = 0;
    return;
  }
  panic_on_ord_violation();
}

}  // namespace quon::core::slice::sort::shared::smallsort
