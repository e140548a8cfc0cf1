// The default system allocator: heap requests mapped onto glibc `malloc`, `calloc`,
// `realloc`, `posix_memalign` and `free` by the alignment rule of `std::sys::alloc`.
//
// These are the targets of the exported `__quon_alloc` family. They are internal to the
// shared object (hidden, not in the dynamic symbol table), so the exported entry points
// reach them with one direct jump. Null means failure; a failed reallocation leaves the
// old block valid.
//
//   void* p = __rdl_alloc(24, 8);   // malloc(24)
//   void* q = __rdl_alloc(3, 4);    // posix_memalign(&q, 4, 3)
#pragma once

#include "core/types.h"

#define QUON_HIDDEN __attribute__((visibility("hidden")))

extern "C" {
QUON_HIDDEN void* __rdl_alloc(quon::usize size, quon::usize align);
QUON_HIDDEN void __rdl_dealloc(void* ptr, quon::usize size, quon::usize align);
QUON_HIDDEN void* __rdl_realloc(void* ptr, quon::usize old_size, quon::usize align,
                                quon::usize new_size);
QUON_HIDDEN void* __rdl_alloc_zeroed(quon::usize size, quon::usize align);
}

#undef QUON_HIDDEN
