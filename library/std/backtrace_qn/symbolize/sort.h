// How symbolisation orders its tables (symbols, line sequences, address ranges): the
// library's unstable slice sort by one key; equal keys may end in any order.
//
//   sort_by_key(v.as_mut_slice(), [](const Sym& s) { return s.address; });
#pragma once

#include "alloc/slice.h"
#include "core/slice.h"

namespace quon::std::backtrace_qn::symbolize::sort {

template <class T, class K>
void sort_by_key(Slice<T> v, K key) {
  alloc::slice::sort_unstable_by(v, [&](const T& a, const T& b) { return key(a) < key(b); });
}

}  // namespace quon::std::backtrace_qn::symbolize::sort
