// Float to decimal: the pieces shared by the digit generators and the layout routines.
//
// A generator writes ASCII digits d1..dn (d1 not '0') and a decimal exponent x so that the
// value is 0.d1..dn * 10^x. `round_up` adds one unit in the last digit; the layout
// routines (declared here too once formatting uses them) turn digits and exponent into
// formatted parts.
//
//   usize n = ...;                       // digits in buf[0..n)
//   if (Option<u8> c = round_up(buf, n)) { buf[n++] = *c; ++x; }
#pragma once

#include "core/option.h"
#include "core/types.h"

namespace quon::core::num::flt2dec {

// The most significant digits the shortest representation of any f64 needs.
inline constexpr usize MAX_SIG_DIGITS = 17;

// Adds one unit in the last place of d[0..n). Without a carry out of the first digit the
// result has n digits and nothing is returned. On a carry the digits become "10...0" and
// the digit to append is returned ('0'; '1' when there were no digits); the caller raises
// the exponent by one.
Option<u8> round_up(u8* d, usize n);

// floor(log10(mant * 2^exp)) within one: with k the result, 10^(k-1) < v <= 10^(k+1).
// Never overestimates.
constexpr i16 estimate_scaling_factor(u64 mant, i16 exp) {
  i64 nbits = 64 - (mant - 1 == 0 ? 64 : __builtin_clzll(mant - 1));
  return i16(((nbits + exp) * 1292913986) >> 32);
}

}  // namespace quon::core::num::flt2dec
