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

// The explicit exponent's digits (at least one), saturating at EXPONENT_SATURATION: in
// 32 bits while one more digit cannot overflow them, which covers every exponent in
// practice, then in 64.
[[gnu::always_inline]] inline i64 parse_exp_digits(const u8*& p, const u8* end) {
  u32 small = 0;
  while (p < end && is_digit(*p) && small < (u32(1) << 28)) small = small * 10 + u32(*p++ - '0');
  i64 e = small;
  while (p < end && is_digit(*p)) {
    if (e < common::EXPONENT_SATURATION) e = e * 10 + (*p - '0');
    ++p;
  }
  return e;
}

inline constexpr u64 MIN_19DIGIT_INT = 1000000000000000000ull;
// Below this, eight more digits keep the mantissa under MIN_19DIGIT_INT.
inline constexpr u64 MAX_BEFORE_8DIGITS = 10000000000ull;

// Adds digits while fewer than 19 significant ones are in the mantissa: eight at a time
// while eight more cannot reach 19, then one at a time.
inline const u8* parse_19digits(const u8* p, const u8* end, u64& mantissa) {
  u64 m = mantissa;
  while (m < MAX_BEFORE_8DIGITS && end - p >= 8) {
    u64 v = common::read_u64(p);
    if (!common::is_8digits(v)) break;
    m = m * 100000000u + common::parse_8digits(v);
    p += 8;
  }
  while (m < MIN_19DIGIT_INT && p < end && is_digit(*p)) m = m * 10 + (*p++ - '0');
  mantissa = m;
  return p;
}

// More than 19 digits: the first 19 significant ones re-read, the rest moving the
// exponent. Out of line (the common numbers never come here), but defined in this header
// like the rest of the pass, so installed code that inlines the pass reaches nothing else.
[[gnu::noinline]] inline Number parse_many_digits(const u8* s, const u8* end, const u8* int_end,
                                                  u64 mantissa, i64 exponent, i64 exp_number,
                                                  i64 n_digits) {
  // Leading zeros (and the point) do not count.
  n_digits -= 19;
  for (const u8* q = s; q < end && (*q == '0' || *q == '.'); ++q)
    if (*q == '0') --n_digits;
  if (n_digits <= 0) return Number{exponent + exp_number, mantissa, false, false};

  // Re-read the first 19 significant digits; the rest only moves the exponent.
  mantissa = 0;
  const u8* q = parse_19digits(s, int_end, mantissa);
  if (mantissa >= MIN_19DIGIT_INT) {
    exponent = int_end - q;
  } else {
    const u8* before = int_end + 1;  // past the point
    q = parse_19digits(before, end, mantissa);
    exponent = -(q - before);
  }
  return Number{exponent + exp_number, mantissa, false, true};
}

}  // namespace detail

// Inline so that a number is read and handed over in registers.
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
  if (n_digits == 0) return None;

  i64 exp_number = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
      negative = *p == '-';
      ++p;
    }
    if (p == end || !detail::is_digit(*p)) return None;
    exp_number = detail::parse_exp_digits(p, end);
    if (negative) exp_number = -exp_number;
  }
  if (p != end) return None;
  if (n_digits <= 19) return Number{exponent + exp_number, mantissa, false, false};
  return detail::parse_many_digits(s, end, int_end, mantissa, exponent, exp_number, n_digits);
}

enum class Special : u8 { Infinity, Nan };
// "inf", "infinity" or "nan" in any letter case.
Option<Special> parse_inf_nan(const u8* s, usize len);

}  // namespace quon::core::num::dec2flt::parse
