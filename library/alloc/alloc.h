// Heap allocation: the C-ABI entry points every heap block of the process goes through,
// and the failure paths.
//
// Compiled code and the library allocate with `__quon_alloc` and friends (size, align);
// a null result means failure, which infallible callers turn into `handle_alloc_error`
// (a message and abort). Callers guarantee a non-zero size for allocation and for the new
// size of a reallocation, a valid layout, and the same (size, align) on release as at
// allocation. Boxed values come from `exchange_malloc`.
//
//   void* p = __quon_alloc(64, 16);   if (!p) alloc::alloc::handle_alloc_error({64, 16});
//   __quon_dealloc(p, 64, 16);
#pragma once

#include "core/alloc/layout.h"
#include "core/export.h"
#include "core/fmt/format_args.h"
#include "core/types.h"

extern "C" {
QUON_EXPORT void* __quon_alloc(quon::usize size, quon::usize align);
QUON_EXPORT void __quon_dealloc(void* ptr, quon::usize size, quon::usize align);
// Null on failure; the old block is then unchanged and still owned by the caller.
QUON_EXPORT void* __quon_realloc(void* ptr, quon::usize old_size, quon::usize align,
                                 quon::usize new_size);
QUON_EXPORT void* __quon_alloc_zeroed(quon::usize size, quon::usize align);
[[noreturn]] QUON_EXPORT void __quon_alloc_error_handler(quon::usize size, quon::usize align);
// The should-panic switch: non-zero turns allocation failure into an unwinding panic. This
// library returns 0, so allocation failure aborts.
QUON_EXPORT quon::u8 __quon_alloc_error_handler_should_panic_v2();
// Empty marker that compiled code calls before allocating.
QUON_EXPORT void __quon_no_alloc_shim_is_unstable_v2();
// The handler used when no standard-library handler is linked: a panic with the message
// (non-unwinding unless the switch says otherwise).
[[noreturn]] QUON_EXPORT void __rdl_alloc_error_handler(quon::usize size, quon::usize align);
}

namespace quon::alloc::alloc {

// Reports a failed allocation of `layout` through `__quon_alloc_error_handler`.
[[noreturn, gnu::cold]] QUON_EXPORT void handle_alloc_error(Layout layout);
// The compile-time-evaluation branch of `handle_alloc_error`: panics with
// "allocation failed".
[[noreturn, gnu::cold]] QUON_EXPORT void ct_error();
// Boxed values: size 0 gives the dangling pointer equal to align; failure does not return.
QUON_EXPORT void* exchange_malloc(usize size, usize align);

// The text of allocation failure, of the size in bytes. The panicking handlers use it as
// it is; the default hook writes it as a line.
inline constexpr core::fmt::format_args::Literal OOM_MESSAGE{
    "memory allocation of {} bytes failed"};
inline constexpr auto OOM_LINE = core::fmt::format_args::concat(OOM_MESSAGE, "\n");

}  // namespace quon::alloc::alloc
