/*
 * Holds the panicking ends of the length checks in `advance` and `advance_slices`, apart from the
 * templates that call them.
 */
#include "std/sys/io/io_slice/iovec.h"

#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::std::sys::io::io_slice::iovec {

void advance_beyond_slice() { core::panicking::panic("advancing IoSlice beyond its length"_s, QUON_HERE); }
void advance_beyond_slices() {
  core::panicking::panic("advancing io slices beyond their length"_s, QUON_HERE);
}

}  // namespace quon::std::sys::io::io_slice::iovec
