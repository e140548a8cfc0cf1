// Debug of the range types: ".." for the full range, "start..end" with each bound in its
// own Debug form (and the caller's options) for a half-open range.
//
//   DebugRef a{&start, &USIZE_DEBUG}, b{&end, &USIZE_DEBUG};   range::debug_range(a, b, f);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::core::ops::range {

struct RangeUsize {
  usize start;
  usize end;
};

QUON_EXPORT fmt::Result debug_range_full(const void* r, fmt::Formatter* f);
// The bounds of any index type, as Debug trait objects.
QUON_EXPORT fmt::Result debug_range(fmt::DebugRef start, fmt::DebugRef end, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_range_usize(const void* r /* RangeUsize* */, fmt::Formatter* f);

}  // namespace quon::core::ops::range
