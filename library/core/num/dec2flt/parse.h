// The syntax pass of float parsing: decimal text to a 64-bit mantissa and a decimal
// exponent.
//
// The first 19 significant digits are kept (`many_digits` says more were dropped); the
// whole input must be consumed. No sign is read here. `parse_inf_nan` recognises the
// special values when the syntax pass fails.
//
//   Option<Number> n = parse_number(p, len);   // "12.5e3" -> mantissa 125, exponent 2
#pragma once

#include "core/num/dec2flt/common.h"
#include "core/option.h"
#include "core/types.h"

namespace quon::core::num::dec2flt::parse {

struct Number {
  i64 exponent;
  u64 mantissa;
  bool negative;
  bool many_digits;
};

namespace detail {

inline bool is_digit(u8 c) { return u8(c - '0') < 10; }

struct Scanned {
  const u8* end;
  u64 mantissa;
};

// Folds digits into the mantissa (wrapping; long inputs are re-read later), eight at a
// time while eight digits are there. Fewer than eight remain after that loop, so they
// gather in 32 bits and join the mantissa in one step.
[[gnu::always_inline]] inline Scanned parse_digits(const u8* p, const u8* end, u64 m) {
  while (end - p >= 8) {
    u64 v = common::read_u64(p);
    if (!common::is_8digits(v)) break;
    m = m * 100000000u + common::parse_8digits(v);
    p += 8;
  }
  u32 chunk = 0, scale = 1;
  while (p < end && is_digit(*p)) {
    chunk = chunk * 10 + u32(*p++ - '0');
    scale *= 10;
  }
  return Scanned{p, m * scale + chunk};
}

// What follows the digits when it is not simply the end of a short number: an exponent,
// more than 19 digits, or text that is no number.
Option<Number> parse_number_rest(const u8* s, const u8* end, const u8* p, const u8* int_end,
                                 u64 mantissa, i32 exponent, i32 n_digits);

}  // namespace detail

// Inline so that a plain number ("12.5") is read and handed over in registers.
[[gnu::always_inline]] inline Option<Number> parse_number(const u8* s, usize len) {
  const u8* end = s + len;
  detail::Scanned a = detail::parse_digits(s, end, 0);
  const u8* p = a.end;
  const u8* int_end = p;
  u64 mantissa = a.mantissa;
  i32 n_digits = i32(int_end - s);
  i32 exponent = 0;
  if (p < end && *p == '.') {
    ++p;
    detail::Scanned b = detail::parse_digits(p, end, mantissa);
    exponent = -i32(b.end - p);
    n_digits -= exponent;
    p = b.end;
    mantissa = b.mantissa;
  }
  if (p == end && n_digits <= 19 && n_digits > 0) return Number{exponent, mantissa, false, false};
  return detail::parse_number_rest(s, end, p, int_end, mantissa, exponent, n_digits);
}

enum class Special : u8 { Infinity, Nan };
// "inf", "infinity" or "nan" in any letter case.
Option<Special> parse_inf_nan(const u8* s, usize len);

}  // namespace quon::core::num::dec2flt::parse
