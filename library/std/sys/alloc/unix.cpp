#include "std/sys/alloc/unix.h"

#include <stdlib.h>
#include <string.h>

#include "alloc/alloc.h"
#include "std/sys/alloc.h"

namespace {

using quon::usize;

// posix_memalign rejects alignments below the pointer size; the block is still aligned
// to what the caller asked for.
constexpr usize POINTER_SIZE = sizeof(void*);

[[gnu::noinline]] void* aligned_malloc(usize size, usize align) {
  void* p = nullptr;
  if (posix_memalign(&p, align > POINTER_SIZE ? align : POINTER_SIZE, size) != 0) return nullptr;
  return p;
}

}  // namespace

using quon::std::sys::alloc::use_plain;

extern "C" {

void* __rdl_alloc(usize size, usize align) {
  if (__builtin_expect(use_plain(size, align), 1)) return malloc(size);
  return aligned_malloc(size, align);
}

void __rdl_dealloc(void* ptr, usize, usize) { free(ptr); }

void* __rdl_realloc(void* ptr, usize old_size, usize align, usize new_size) {
  if (__builtin_expect(use_plain(new_size, align), 1)) return realloc(ptr, new_size);
  return quon::std::sys::alloc::realloc_fallback(ptr, old_size, align, new_size);
}

void* __rdl_alloc_zeroed(usize size, usize align) {
  if (__builtin_expect(use_plain(size, align), 1)) return calloc(size, 1);
  void* p = aligned_malloc(size, align);
  if (p != nullptr) memset(p, 0, size);
  return p;
}

// The entry points of compiled code; each is one jump to the default allocator above.
void* __quon_alloc(usize size, usize align) { return __rdl_alloc(size, align); }

void __quon_dealloc(void* ptr, usize size, usize align) {
  __rdl_dealloc(ptr, size, align);
}

void* __quon_realloc(void* ptr, usize old_size, usize align, usize new_size) {
  return __rdl_realloc(ptr, old_size, align, new_size);
}

void* __quon_alloc_zeroed(usize size, usize align) {
  return __rdl_alloc_zeroed(size, align);
}

}  // extern "C"
