// The allocation-failure entry points of the fuzz targets. The allocation entry points
// themselves come with the system allocator (std::sys, in the build), whose blocks come
// from the C library's allocator, so the address sanitizer watches every block; the
// failure path belongs to the std layer, which is not in the fuzz build. A failed
// allocation is no fault of the code under test, but nothing can go on after it: it is
// printed and the process aborts.
#include <cstdio>
#include <cstdlib>

#include "alloc/alloc.h"

extern "C" {

void __quon_alloc_error_handler(quon::usize size, quon::usize align) {
  ::std::fprintf(stderr, "fuzz: allocation of %zu bytes (align %zu) failed\n", size, align);
  ::std::abort();
}

quon::u8 __quon_alloc_error_handler_should_panic_v2() { return 0; }

}  // extern "C"
