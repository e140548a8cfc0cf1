// The system allocator's shared rule: which requests the plain C allocator functions can
// serve, and the copying fallback for reallocations they cannot.
//
// The plain functions (`malloc`, `calloc`, `realloc`) are relied on for `MIN_ALIGN` bytes of
// alignment, and only for blocks at least as large as the alignment; every other request
// takes the aligned path. The rule is one comparison pair so the common allocation stays a
// jump and two compares in front of `malloc`.
//
//   if (std::sys::alloc::use_plain(size, align)) return malloc(size);
//   return std::sys::alloc::realloc_fallback(p, old_size, align, new_size);
#pragma once

#include "core/types.h"

namespace quon::std::sys::alloc {

// The alignment that the plain glibc functions guarantee on this target.
inline constexpr usize MIN_ALIGN = 8;

// True when the plain functions may serve (size, align).
inline bool use_plain(usize size, usize align) { return align <= MIN_ALIGN && align <= size; }

// Reallocation for the aligned path: a new block of (new_size, align), min(old, new) bytes
// copied, the old block freed. On failure null, and the old block is left alone.
void* realloc_fallback(void* ptr, usize old_size, usize align, usize new_size);

}  // namespace quon::std::sys::alloc
