// `Layout`: the size and alignment of a block of memory, and the error of building an
// invalid one.
//
// A layout is valid when the alignment is a power of two and the size, rounded up to the
// alignment, stays within the largest signed pointer-width value (size <= 0x80000000 -
// align). Every allocation request of the library is described by a valid layout; the
// C-ABI allocator entry points receive its two fields as separate arguments.
//
//   if (!Layout::is_size_align_valid(n, 16)) return Err(LayoutError{});
//   Layout l{n, 16};   void* p = __quon_alloc(l.size, l.align);
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::core::alloc::layout {

// The largest size a layout may have before rounding: the largest signed pointer-width
// value plus one. A valid size is at most this minus the alignment.
inline constexpr usize MAX_SIZE_PLUS_ONE = 0x80000000u;

struct Layout {
  usize size;
  usize align;

  static constexpr bool is_size_align_valid(usize size, usize align) {
    if (align == 0 || (align & (align - 1)) != 0) return false;
    return size <= MAX_SIZE_PLUS_ONE - align;
  }
  constexpr bool operator==(const Layout&) const = default;
};
static_assert(sizeof(Layout) == 8);
static_assert(offsetof(Layout, size) == 0 && offsetof(Layout, align) == 4);
static_assert(::std::is_trivially_copyable_v<Layout>);

// The parameters given to a layout constructor were invalid.
struct LayoutError {};

// Display: "invalid parameters to Layout::from_size_align", padded like any text.
QUON_EXPORT fmt::Result display_layout_error(const void* self /* LayoutError* */,
                                             fmt::Formatter* f);

}  // namespace quon::core::alloc::layout

namespace quon {
using core::alloc::layout::Layout;
}
