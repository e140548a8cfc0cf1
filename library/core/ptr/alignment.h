// Debug of `Alignment`, a power of two: "8 (1 << 3)".
//
//   usize align = 8;   ptr::alignment::debug_alignment(&align, f);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"

namespace quon::core::ptr::alignment {

// The value (a usize, always a power of two) in decimal and its base-2 logarithm.
QUON_EXPORT fmt::Result debug_alignment(const void* a /* usize* */, fmt::Formatter* f);

}  // namespace quon::core::ptr::alignment
