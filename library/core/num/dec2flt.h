// Decimal text to the nearest binary float (ties to even), for f64, f32 and the 16-bit
// `F16`, for inputs of any length.
//
// The layers, cheapest first: the syntax pass (parse.h), an exact native operation when
// mantissa and power of ten are both exact (the fast path), Eisel-Lemire (lemire.h), and
// the 768-digit decimal slow path (slow.h). Each type is parsed in its own format, never
// by rounding a wider result again. Out-of-range values are not errors: they give zero
// or infinity with the sign. Nothing allocates. The entry points take a plain (pointer,
// length), so they are as easy to call from a fuzz harness as from compiled code.
//
//   auto r = from_str_f64("2.5e-3"_s);        // Ok(0.0025)
//   if (r.is_err()) r.err().kind == FloatErrorKind::Invalid;
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/num/flt2dec/decoder.h"
#include "core/result.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::num::dec2flt {

enum class FloatErrorKind : u8 { Empty = 0, Invalid = 1 };

struct ParseFloatError {
  FloatErrorKind kind;
  constexpr bool operator==(const ParseFloatError&) const = default;
};
static_assert(sizeof(ParseFloatError) == 1);

// "cannot parse float from empty string" / "invalid float literal", padded.
QUON_EXPORT core::fmt::Result display_parse_float_error(const void* e /* ParseFloatError* */,
                                                  core::fmt::Formatter* f);

QUON_EXPORT core::result::Result<double, ParseFloatError> from_str_f64(const char* s, usize len);
QUON_EXPORT core::result::Result<float, ParseFloatError> from_str_f32(const char* s, usize len);
QUON_EXPORT core::result::Result<F16, ParseFloatError> from_str_f16(const char* s, usize len);

inline core::result::Result<double, ParseFloatError> from_str_f64(Str s) {
  return from_str_f64(s.ptr, s.len);
}
inline core::result::Result<float, ParseFloatError> from_str_f32(Str s) {
  return from_str_f32(s.ptr, s.len);
}
inline core::result::Result<F16, ParseFloatError> from_str_f16(Str s) {
  return from_str_f16(s.ptr, s.len);
}

}  // namespace quon::core::num::dec2flt
