/*
 * Reallocates by allocating, copying and freeing, in that order.
 */
#include "std/sys/alloc.h"

#include "std/sys/alloc/unix.h"

namespace quon::std::sys::alloc {

void* realloc_fallback(void* ptr, usize old_size, usize align, usize new_size) {
  void* fresh = __rdl_alloc(new_size, align);
  if (fresh == nullptr) return nullptr;
  // Growing 16 bytes to 64 leaves the last 48 uninitialised.
  __builtin_memcpy(fresh, ptr, old_size < new_size ? old_size : new_size);
  __rdl_dealloc(ptr, old_size, align);
  return fresh;
}

}  // namespace quon::std::sys::alloc
