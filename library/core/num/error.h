// The errors of integer parsing and conversion.
//
// `ParseIntError` is one byte, its `IntErrorKind`; parsing never panics on any text and
// reports every failure through it. `TryFromIntError` carries nothing: a value did not fit
// the target type. Their formatting functions go into format arguments.
//
//   Result<u32, ParseIntError> r = num::u32_from_ascii_radix(text, len, 10);
//   if (r.is_err() && r.err().kind == IntErrorKind::PosOverflow) ...
#pragma once

#include "core/fmt/traits.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::core::num::error {

enum class IntErrorKind : u8 {
  Empty = 0,         // the text was empty
  InvalidDigit = 1,  // a byte that is no digit of the radix, or a lone sign
  PosOverflow = 2,   // above the type's maximum
  NegOverflow = 3,   // below the type's minimum
  Zero = 4,          // zero, for a non-zero type
};

struct ParseIntError {
  IntErrorKind kind;
  constexpr bool operator==(const ParseIntError&) const = default;
};
static_assert(sizeof(ParseIntError) == 1);

struct TryFromIntError {};

// The fixed text of each kind ("cannot parse integer from empty string", ...).
Str description(IntErrorKind kind);

// Display pads the kind's text; Debug is the structure `ParseIntError { kind: Empty }`.
QUON_EXPORT core::fmt::Result display_parse_int_error(const void* e /* ParseIntError* */,
                                                      core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_parse_int_error(const void* e /* ParseIntError* */,
                                                    core::fmt::Formatter* f);
// Debug of the kind alone: its variant name.
QUON_EXPORT core::fmt::Result debug_int_error_kind(const void* k /* IntErrorKind* */,
                                                   core::fmt::Formatter* f);
// Display pads "out of range integral type conversion attempted"; Debug is
// `TryFromIntError(())`.
QUON_EXPORT core::fmt::Result display_try_from_int_error(const void* e, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_try_from_int_error(const void* e, core::fmt::Formatter* f);

}  // namespace quon::core::num::error

namespace quon::core::num {
using error::IntErrorKind;
using error::ParseIntError;
using error::TryFromIntError;
}  // namespace quon::core::num

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Display, quon::core::num::error::ParseIntError, &quon::core::num::error::display_parse_int_error)
QUON_FORMAT_TRAIT(Debug, quon::core::num::error::ParseIntError, &quon::core::num::error::debug_parse_int_error)
