// The errors of building a C string slice from bytes: the terminating NUL is missing, or a
// NUL occurs before the end (with its position), or no NUL occurs at all.
//
//   FromBytesWithNulError e{FromBytesWithNulError::Kind::InteriorNul, 3};
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::core::ffi::c_str {

struct FromBytesWithNulError {
  enum class Kind : u32 { InteriorNul = 0, NotNulTerminated = 1 };
  Kind kind;
  usize position;  // InteriorNul: where the NUL is
};

struct FromBytesUntilNulError {};

// "data provided is not nul terminated" (unpadded), or "data provided contains an interior
// nul byte at byte position " and the position in decimal.
QUON_EXPORT fmt::Result display_from_bytes_with_nul_error(const void* e, fmt::Formatter* f);
// Pads "data provided does not contain a nul".
QUON_EXPORT fmt::Result display_from_bytes_until_nul_error(const void* e, fmt::Formatter* f);

}  // namespace quon::core::ffi::c_str
