// The in-place sort symbolisation orders its tables with (symbols, line sequences, address
// ranges): a heap sort by a key, O(n log n) with no scratch memory, unstable.
//
//   sort_by_key(v.as_mut_slice(), [](const Sym& s) { return s.address; });
#pragma once

#include <utility>

#include "core/slice.h"

namespace quon::std::backtrace_qn::symbolize::sort {

template <class T, class K>
void sort_by_key(Slice<T> v, K key) {
  usize n = v.len;
  auto sift = [&](usize root, usize end) {
    for (;;) {
      usize child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && key(v[child]) < key(v[child + 1])) ++child;
      if (!(key(v[root]) < key(v[child]))) return;
      ::std::swap(v[root], v[child]);
      root = child;
    }
  };
  if (n < 2) return;
  for (usize i = n / 2; i-- > 0;) sift(i, n);
  for (usize end = n - 1; end > 0; --end) {
    ::std::swap(v[0], v[end]);
    sift(0, end);
  }
}

}  // namespace quon::std::backtrace_qn::symbolize::sort
