// Heap allocation: the C-ABI entry points every heap block of the process goes through,
// and the failure paths.
//
// Compiled code and the library allocate with `__quon_alloc` and friends (size, align);
// a null result means failure, which infallible callers turn into `handle_alloc_error`
// (a message and abort). Boxed values come from `exchange_malloc`.
//
//   void* p = __quon_alloc(64, 16);   if (!p) alloc::alloc::handle_alloc_error({64, 16});
//   __quon_dealloc(p, 64, 16);
#pragma once

#include "core/types.h"

extern "C" {
void* __quon_alloc(quon::usize size, quon::usize align);
void __quon_dealloc(void* ptr, quon::usize size, quon::usize align);
void* __quon_realloc(void* ptr, quon::usize old_size, quon::usize align, quon::usize new_size);
void* __quon_alloc_zeroed(quon::usize size, quon::usize align);
[[noreturn]] void __quon_alloc_error_handler(quon::usize size, quon::usize align);
quon::u8 __quon_alloc_error_handler_should_panic_v2();
void __quon_no_alloc_shim_is_unstable_v2();
[[noreturn]] void __rdl_alloc_error_handler(quon::usize size, quon::usize align);
}

namespace quon::core::alloc::layout {
// (size, alignment). Valid when align is a power of two and size <= 0x80000000 - align.
struct Layout {
  usize size;
  usize align;
  static bool is_size_align_valid(usize size, usize align);
};
static_assert(sizeof(Layout) == 8);
}  // namespace quon::core::alloc::layout

namespace quon {
using core::alloc::layout::Layout;
}

namespace quon::alloc::alloc {
[[noreturn, gnu::cold]] void handle_alloc_error(Layout layout);
// Boxed values: size 0 gives the dangling pointer equal to align; failure does not return.
void* exchange_malloc(usize size, usize align);
}  // namespace quon::alloc::alloc
