#include "std/sys/io/io_slice/iovec.h"

#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::std::sys::io::io_slice::iovec {

namespace {
// The published places: the slice's own module, and the I/O module for a list of slices.
constexpr Location BEYOND_SLICE_AT{Str::lit("library/std/src/sys/io/io_slice/iovec"), 31, 13};
constexpr Location BEYOND_SLICES_AT{Str::lit("library/std/src/io/mod"), 1586, 13};
}  // namespace

void advance_beyond_slice() {
  core::panicking::panic("advancing IoSlice beyond its length"_s, &BEYOND_SLICE_AT);
}
void advance_beyond_slices() {
  core::panicking::panic("advancing io slices beyond their length"_s, &BEYOND_SLICES_AT);
}

}  // namespace quon::std::sys::io::io_slice::iovec
