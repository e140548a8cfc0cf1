// The panic of `copy_from_slice` when source and destination lengths differ.
//
//   if (dst.len != src.len) copy_from_slice::len_mismatch_fail(dst.len, src.len, QUON_HERE);
#pragma once

#include "core/export.h"
#include "core/panic/location.h"
#include "core/types.h"

namespace quon::core::slice::copy_from_slice {

// "copy_from_slice: source slice length ({src}) does not match destination slice length
// ({dst})".
[[noreturn, gnu::cold]] QUON_EXPORT void len_mismatch_fail(usize dst_len, usize src_len,
                                                           const Location* location);

}  // namespace quon::core::slice::copy_from_slice
