// The stable slice sort: elements that compare equal keep their input order.
//
// `driftsort_main` sizes the scratch memory (at least half the input, the whole input
// while that stays under 8,000,000 bytes, never under the 48 elements the small sort
// needs), takes it from a 4096-byte buffer on the stack when it fits and otherwise from
// the heap through `Buf`, and runs the run-merging sort. The heap lives a layer up: `Buf`
// is the allocating layer's scratch provider (`alloc::slice::HeapScratch`), with
// `static T* allocate<T>(usize len)` (never null) and `static void release<T>(T*, usize)`.
// Already sorted and strictly descending inputs cost n - 1 comparisons. A comparison that
// unwinds leaves the slice a permutation of its input; one found to be inconsistent ends
// in the panic `panic_on_ord_violation`, also with the slice a permutation.
//
//   driftsort_main<Pair, alloc::slice::HeapScratch>(v, [](const Pair& a, const Pair& b) {
//     return a.key < b.key;
//   });
#pragma once

#include "core/slice.h"
#include "core/slice/sort/shared/smallsort.h"
#include "core/slice/sort/stable/drift.h"
#include "core/types.h"

namespace quon::core::slice::sort::stable {

// Scratch beyond what half the input needs stays under this many bytes.
inline constexpr usize MAX_FULL_ALLOC_BYTES = 8000000;
inline constexpr usize STACK_SCRATCH_BYTES = 4096;

struct ScratchPlan {
  usize len;      // elements of scratch the sort gets
  bool on_stack;  // the stack buffer (len = what it holds), else a heap block of len
};

// The scratch for sorting n elements of `size` bytes.
inline constexpr ScratchPlan scratch_plan(usize n, usize size) {
  const usize full = MAX_FULL_ALLOC_BYTES / size;
  const usize half_up = n - n / 2;
  usize len = n < full ? n : full;
  if (len < half_up) len = half_up;
  if (len < shared::smallsort::SMALL_SORT_GENERAL_SCRATCH_LEN) {
    len = shared::smallsort::SMALL_SORT_GENERAL_SCRATCH_LEN;
  }
  const usize stack_len = STACK_SCRATCH_BYTES / size;
  if (len <= stack_len) return ScratchPlan{stack_len, true};
  return ScratchPlan{len, false};
}

// Sorts v stably by is_less, a strict weak order.
template <class T, class Buf, class F>
void driftsort_main(Slice<T> v, F&& is_less) {
  const usize n = v.len;
  if (n < 2) return;
  const bool eager_sort = n <= 64;
  const ScratchPlan plan = scratch_plan(n, sizeof(T));
  if (plan.on_stack) {
    alignas(T) unsigned char stack[STACK_SCRATCH_BYTES];
    drift::sort(v, Slice<T>{reinterpret_cast<T*>(stack), plan.len}, eager_sort, is_less);
    return;
  }
  struct Release {
    T* ptr;
    usize len;
    ~Release() { Buf::template release<T>(ptr, len); }
  } heap{Buf::template allocate<T>(plan.len), plan.len};
  drift::sort(v, Slice<T>{heap.ptr, plan.len}, eager_sort, is_less);
}

}  // namespace quon::core::slice::sort::stable
