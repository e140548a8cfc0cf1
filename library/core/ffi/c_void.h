// Debug of the opaque C `void` type: its name.
//
//   FormatArgument a = FormatArgument::from_value(p, &ffi::debug_c_void);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"

namespace quon::core::ffi {

// Writes "c_void".
QUON_EXPORT fmt::Result debug_c_void(const void* v, fmt::Formatter* f);

}  // namespace quon::core::ffi
