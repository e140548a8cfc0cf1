// Borrowed views of contiguous data: `Slice<T>` (data pointer, element count). The string
// slice `Str` has the same shape and lives in core/str.h.
//
// Two words in this order, exactly what compiled code passes for a slice.
//
//   u32 values[3] = {1, 2, 3};
//   quon::Slice<u32> s{values, 3};   for (u32 v : s) ...;   s.sub(1, 3)[0] == 2
#pragma once

#include <type_traits>

#include "core/types.h"

namespace quon::core::slice {

template <class T>
struct Slice {
  T* ptr;
  usize len;

  constexpr T* begin() const { return ptr; }
  constexpr T* end() const { return ptr + len; }
  constexpr T& operator[](usize i) const { return ptr[i]; }
  constexpr bool is_empty() const { return len == 0; }
  // Unchecked sub-view [from, to); callers that take untrusted bounds check them first.
  constexpr Slice sub(usize from, usize to) const { return Slice{ptr + from, to - from}; }
};

static_assert(sizeof(Slice<int>) == 8 && alignof(Slice<int>) == 4);
static_assert(::std::is_trivially_copyable_v<Slice<int>>);

}  // namespace quon::core::slice

namespace quon {
using core::slice::Slice;
}  // namespace quon
