// `AllocError`: the allocator could not satisfy a request (the unit error of fallible
// allocation interfaces). It carries nothing; the layout that failed, when it matters, is
// carried by the caller's own error (`TryReserveError`).
//
//   FormatArgument a = FormatArgument::from_value(&err, &display_alloc_error);
#pragma once

#include "core/alloc/layout.h"
#include "core/export.h"
#include "core/fmt/formatter.h"

namespace quon::core::alloc {

struct AllocError {};

// The common start of every allocation-failure text.
inline constexpr Str ALLOC_ERROR_TEXT = Str::lit("memory allocation failed");

// Display: "memory allocation failed", padded like any text (width, fill, precision).
QUON_EXPORT fmt::Result display_alloc_error(const void* self /* AllocError* */, fmt::Formatter* f);

}  // namespace quon::core::alloc
