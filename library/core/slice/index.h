// The panic of a failed range index into a slice (`s[start..end]` out of bounds).
//
// One cold entry for every range form: the caller passes the resolved start and end and the
// slice length, and the message names whichever bound is wrong first.
//
//   if (start > end || end > len) slice::index::slice_index_fail(start, end, len, QUON_HERE);
#pragma once

#include "core/export.h"
#include "core/panic/location.h"
#include "core/types.h"

namespace quon::core::slice::index {

// start > len: "range start index {start} out of range for slice of length {len}";
// else start > end: "slice index starts at {start} but ends at {end}";
// else: "range end index {end} out of range for slice of length {len}".
[[noreturn, gnu::cold]] QUON_EXPORT void slice_index_fail(usize start, usize end, usize len,
                                                          const Location* location);

}  // namespace quon::core::slice::index
