// The allocator entry points of the fuzz targets. The std layer, which binds them to the
// system allocator, is not in the fuzz build; here they go to the same internal default
// allocator (std::sys, in the build), whose blocks come from the C library's allocator, so
// the address sanitizer watches every block the alloc layer hands out. A failed
// allocation is no fault of the code under test, but nothing can go on after it: it is
// printed and the process aborts.
#include <cstdio>
#include <cstdlib>

#include "alloc/alloc.h"
#include "std/sys/alloc/unix.h"

extern "C" {

void* __quon_alloc(quon::usize size, quon::usize align) { return __rdl_alloc(size, align); }

void __quon_dealloc(void* ptr, quon::usize size, quon::usize align) {
  __rdl_dealloc(ptr, size, align);
}

void* __quon_realloc(void* ptr, quon::usize old_size, quon::usize align, quon::usize new_size) {
  return __rdl_realloc(ptr, old_size, align, new_size);
}

void* __quon_alloc_zeroed(quon::usize size, quon::usize align) {
  return __rdl_alloc_zeroed(size, align);
}

void __quon_alloc_error_handler(quon::usize size, quon::usize align) {
  ::std::fprintf(stderr, "fuzz: allocation of %zu bytes (align %zu) failed\n", size, align);
  ::std::abort();
}

quon::u8 __quon_alloc_error_handler_should_panic_v2() { return 0; }

}  // extern "C"
