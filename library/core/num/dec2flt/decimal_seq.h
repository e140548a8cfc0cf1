// `DecimalSeq`: a decimal number of up to 768 significant digits, worked on in place by
// binary shifts, for the inputs the fast steps of float parsing cannot round with
// certainty.
//
// The value is 0.d1d2...dn * 10^decimal_point; `truncated` records that non-zero digits
// beyond the capacity were dropped, which is enough to break an exact tie upwards (768
// digits are more than any binary64 halfway point needs). It lives on the caller's stack.
//
//   DecimalSeq d = parse_decimal_seq(p, len);
//   d.right_shift(60);                      // d /= 2^60
//   u64 m = d.round();                      // the integer part, rounded half to even
#pragma once

#include "core/types.h"

namespace quon::core::num::dec2flt::decimal_seq {

struct DecimalSeq {
  static constexpr usize MAX_DIGITS = 768;
  static constexpr usize MAX_DIGITS_WITHOUT_OVERFLOW = 19;
  static constexpr i32 DECIMAL_POINT_RANGE = 2047;

  usize num_digits;
  i32 decimal_point;
  bool truncated;
  u8 digits[MAX_DIGITS];

  // Appends a digit; beyond the capacity it is only counted.
  void try_add_digit(u8 digit) {
    if (num_digits < MAX_DIGITS) digits[num_digits] = digit;
    ++num_digits;
  }
  // Drops trailing zero digits.
  void trim();
  // The integer part, rounded half to even (all ones when it needs more than 19 digits).
  u64 round() const;
  // Multiplies by 2^shift, shift at most 60.
  void left_shift(usize shift);
  // Divides by 2^shift, shift at most 60.
  void right_shift(usize shift);
};

// The whole input after the sign, which the syntax pass has already accepted.
DecimalSeq parse_decimal_seq(const u8* s, usize len);

}  // namespace quon::core::num::dec2flt::decimal_seq
