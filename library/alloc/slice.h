// Sorting slices with the heap at hand: the stable sort, whose scratch memory comes from
// the allocator when the 4096-byte stack buffer is too small, and the unstable sort beside
// it so that callers find both in one place.
//
// `HeapScratch` is the scratch provider the stable sort is given: a block for `len`
// uninitialised elements, released with the same length. A size that overflows or exceeds
// the largest signed word is the panic "capacity overflow"; a refused allocation goes to
// `handle_alloc_error`. The sorts take a strict weak order "is less"; see
// core/slice/sort/stable.h and core/slice/sort/unstable.h for their guarantees.
//
//   alloc::slice::sort_by(rows, [](const Row& a, const Row& b) { return a.addr < b.addr; });
//   alloc::slice::sort_unstable(Slice<u32>{xs, n});
#pragma once

#include "alloc/alloc.h"
#include "alloc/raw_vec.h"
#include "core/alloc/layout.h"
#include "core/slice.h"
#include "core/slice/sort/stable.h"
#include "core/slice/sort/unstable.h"
#include "core/types.h"

namespace quon::alloc::slice {

struct HeapScratch {
  template <class T>
  static T* allocate(usize len) {
    usize bytes;
    if (__builtin_mul_overflow(len, sizeof(T), &bytes) ||
        !Layout::is_size_align_valid(bytes, alignof(T))) {
      raw_vec::capacity_overflow();
    }
    void* p = __quon_alloc(bytes, alignof(T));
    if (p == nullptr) ::quon::alloc::alloc::handle_alloc_error(Layout{bytes, alignof(T)});
    return static_cast<T*>(p);
  }
  template <class T>
  static void release(T* p, usize len) {
    __quon_dealloc(p, len * sizeof(T), alignof(T));
  }
};

// Stable: equal elements keep their order.
template <class T, class F>
void sort_by(Slice<T> v, F&& is_less) {
  core::slice::sort::stable::driftsort_main<T, HeapScratch>(v, is_less);
}
template <class T>
void sort(Slice<T> v) {
  sort_by(v, [](const T& a, const T& b) { return a < b; });
}

// Unstable: equal elements in any order; never allocates.
template <class T, class F>
void sort_unstable_by(Slice<T> v, F&& is_less) {
  core::slice::sort::unstable::ipnsort(v, is_less);
}
template <class T>
void sort_unstable(Slice<T> v) {
  sort_unstable_by(v, [](const T& a, const T& b) { return a < b; });
}

}  // namespace quon::alloc::slice
