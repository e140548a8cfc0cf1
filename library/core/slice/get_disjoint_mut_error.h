// The error of taking several disjoint mutable elements of a slice at once: an index was
// out of bounds, or two indices overlapped.
//
//   GetDisjointMutError e = GetDisjointMutError::OverlappingIndices;
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::core::slice {

enum class GetDisjointMutError : u8 { IndexOutOfBounds = 0, OverlappingIndices = 1 };

// Display pads "an index is out of bounds" / "there were overlapping indices".
QUON_EXPORT fmt::Result display_get_disjoint_mut_error(const void* e, fmt::Formatter* f);

}  // namespace quon::core::slice
