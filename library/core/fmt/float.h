// Display, Debug, LowerExp and UpperExp of f64, f32 and the 16-bit float, as the formatting
// functions compiled code puts into a format argument.
//
// Without a precision the digits are the shortest that read back as the same value;
// with one they are correctly rounded (ties to even) to exactly that many fraction digits
// (Display, Debug) or significant digits after the first (exponent forms). Debug switches
// to exponent form outside [1e-4, 1e16) and always shows a fraction digit. The plus flag
// gives "+" to non-negative values; NaN never has a sign. Padding goes through
// `Formatter::pad_formatted_parts` (zero padding after the sign). Nothing allocates.
//
//   double x = 0.1 + 0.2;
//   FormatArgument a = FormatArgument::from_value(&x, &core::fmt::float_::display_f64);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/num/flt2dec/decoder.h"

namespace quon::core::fmt::float_ {

QUON_EXPORT Result display_f64(const void* v /* double* */, Formatter* f);
QUON_EXPORT Result debug_f64(const void* v /* double* */, Formatter* f);
QUON_EXPORT Result lower_exp_f64(const void* v /* double* */, Formatter* f);
QUON_EXPORT Result upper_exp_f64(const void* v /* double* */, Formatter* f);

QUON_EXPORT Result display_f32(const void* v /* float* */, Formatter* f);
QUON_EXPORT Result debug_f32(const void* v /* float* */, Formatter* f);
QUON_EXPORT Result lower_exp_f32(const void* v /* float* */, Formatter* f);
QUON_EXPORT Result upper_exp_f32(const void* v /* float* */, Formatter* f);

QUON_EXPORT Result display_f16(const void* v /* F16* */, Formatter* f);
QUON_EXPORT Result debug_f16(const void* v /* F16* */, Formatter* f);
QUON_EXPORT Result lower_exp_f16(const void* v /* F16* */, Formatter* f);
QUON_EXPORT Result upper_exp_f16(const void* v /* F16* */, Formatter* f);

}  // namespace quon::core::fmt::float_
