// The syntax pass of float parsing: decimal text to a 64-bit mantissa and a decimal
// exponent.
//
// The first 19 significant digits are kept (`many_digits` says more were dropped); the
// whole input must be consumed. No sign is read here. `parse_inf_nan` recognises the
// special values when the syntax pass fails.
//
//   Option<Number> n = parse_number(p, len);   // "12.5e3" -> mantissa 125, exponent 2
#pragma once

#include "core/option.h"
#include "core/types.h"

namespace quon::core::num::dec2flt::parse {

struct Number {
  i64 exponent;
  u64 mantissa;
  bool negative;
  bool many_digits;
};

Option<Number> parse_number(const u8* s, usize len);

enum class Special : u8 { Infinity, Nan };
// "inf", "infinity" or "nan" in any letter case.
Option<Special> parse_inf_nan(const u8* s, usize len);

}  // namespace quon::core::num::dec2flt::parse
