// The run-merging core of the stable sort. It scans the slice once for runs already
// present (reversing strictly descending ones), leaves stretches without useful runs
// unsorted until a merge needs them, and merges adjacent runs in the order of a balanced
// merge tree: each boundary between runs gets a depth from the positions of the runs'
// midpoints, and runs pending above a deeper boundary are merged first.
//
// Scratch holds at least max(v.len - v.len / 2, 48) elements (and at least v.len when
// eager). Two unsorted runs that fit the scratch together are joined without moving an
// element; the stable quicksort sorts them when a merge needs them sorted. Eager mode (short
// inputs) sorts 32-element chunks at once instead of waiting for runs.
//
//   drift::sort(v, scratch, v.len <= 64, is_less);
#pragma once

#include "core/slice.h"
#include "core/slice/sort/shared.h"
#include "core/slice/sort/stable/merge.h"
#include "core/slice/sort/stable/quicksort.h"
#include "core/types.h"

namespace quon::core::slice::sort::stable::drift {

// An approximate square root of n: the runs worth keeping in a long input are at least
// this long.
inline constexpr usize sqrt_approx(usize n) {
  const u32 k = shared::ilog2(n | 1);
  const u32 h = (k + 1) / 2;
  return ((usize(1) << h) + (n >> h)) / 2;
}

namespace detail {

struct Run {
  usize len;
  bool sorted;
};

// The depth of the merge-tree node between [left, mid) and [mid, right), the positions
// scaled by ceiling(2^62 / n): the number of leading bits the two midpoints share.
inline u32 merge_tree_depth(usize left, usize mid, usize right, u64 scale) {
  const u64 x = (u64(left) + mid) * scale;
  const u64 y = (u64(mid) + right) * scale;
  const u64 d = x ^ y;
  return d == 0 ? 64 : u32(__builtin_clzll(d));
}

template <class T, class F>
Run create_run(Slice<T> v, Slice<T> scratch, usize min_good_run_len, bool eager_sort,
               F& is_less) {
  const usize n = v.len;
  if (n >= 2) {
    const shared::RunInfo run = shared::find_existing_run(v, is_less);
    if (run.len >= min_good_run_len) {
      if (run.descending) shared::reverse(v.ptr, run.len);
      return Run{run.len, true};
    }
  }
  if (eager_sort) {
    const usize k = n < 32 ? n : 32;
    quicksort::quicksort(v.sub(0, k), scratch, 0, nullptr, is_less);
    return Run{k, true};
  }
  return Run{n < min_good_run_len ? n : min_good_run_len, false};
}

template <class T, class F>
void stable_quicksort(Slice<T> v, Slice<T> scratch, F& is_less) {
  quicksort::quicksort(v, scratch, shared::recursion_limit(v.len), nullptr, is_less);
}

// Joins the adjacent runs left and right that make up v.
template <class T, class F>
Run logical_merge(Slice<T> v, Slice<T> scratch, Run left, Run right, F& is_less) {
  if (!left.sorted && !right.sorted && v.len <= scratch.len) return Run{v.len, false};
  if (!left.sorted) stable_quicksort(v.sub(0, left.len), scratch, is_less);
  if (!right.sorted) stable_quicksort(v.sub(left.len, v.len), scratch, is_less);
  merge::merge(v, left.len, scratch, is_less);
  return Run{v.len, true};
}

}  // namespace detail

template <class T, class F>
void sort(Slice<T> v, Slice<T> scratch, bool eager_sort, F& is_less) {
  using detail::Run;
  const usize n = v.len;
  if (n < 2) return;
  const u64 scale = ((u64(1) << 62) + n - 1) / n;
  usize min_good_run_len;
  if (n <= 4096) {
    const usize half_up = n - n / 2;
    min_good_run_len = half_up < 64 ? half_up : 64;
  } else {
    min_good_run_len = sqrt_approx(n);
  }

  // Pending runs left of the current one. Their depths strictly increase upwards, and a
  // depth is at most 64, so 66 entries always suffice.
  Run runs[66];
  u8 depths[66];
  usize pending = 0;

  usize cur_start = 0;
  Run cur = detail::create_run(v, scratch, min_good_run_len, eager_sort, is_less);
  usize scan = cur.len;
  for (;;) {
    Run next{0, true};
    u32 depth = 0;  // past the end: the root, which merges every pending run
    if (scan < n) {
      next = detail::create_run(v.sub(scan, n), scratch, min_good_run_len, eager_sort, is_less);
      depth = detail::merge_tree_depth(cur_start, scan, scan + next.len, scale);
    }
    while (pending > 0 && depths[pending - 1] >= depth) {
      const Run left = runs[--pending];
      cur_start -= left.len;
      cur = detail::logical_merge(v.sub(cur_start, scan), scratch, left, cur, is_less);
    }
    if (scan >= n) break;
    runs[pending] = cur;
    depths[pending] = u8(depth);
    ++pending;
    cur_start = scan;
    cur = next;
    scan += next.len;
  }
  if (!cur.sorted) detail::stable_quicksort(v, scratch, is_less);
}

}  // namespace quon::core::slice::sort::stable::drift
