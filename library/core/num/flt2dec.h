// Float to decimal: the pieces shared by the digit generators and the layout routines.
//
// A generator writes ASCII digits d1..dn (d1 not '0') and a decimal exponent x so that the
// value is 0.d1..dn * 10^x. `round_up` adds one unit in the last digit; the layout
// routines turn digits and exponent into formatted parts (core/num/fmt.h) for fixed or
// exponential notation, and the `to_*_str` routines run the whole pipeline for one value:
// decode, generate, lay out. Digits and parts live in the caller's buffers.
//
//   u8 buf[MAX_SIG_DIGITS];  Part parts[4];
//   Formatted f = to_shortest_str(0.25, Sign::Minus, 1, buf, parts);   // "0.25"
//   formatter->pad_formatted_parts(&f);
#pragma once

#include "core/num/flt2dec/decoder.h"
#include "core/num/fmt.h"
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

// Minus: "-" for negative values only; MinusPlus: "-" or "+".
enum class Sign : u8 { Minus, MinusPlus };

// An upper bound of the digits an exact conversion of mant * 2^exp can have.
constexpr usize estimate_max_buf_len(i16 exp) {
  return 21 + (usize(i32(exp) * (exp < 0 ? -12 : 5)) >> 4);
}

// Fixed notation of the digits d[0..n) with exponent x and at least frac_digits fraction
// digits; at most 4 parts. Returns the parts used.
usize digits_to_dec_str(const u8* d, usize n, i16 x, usize frac_digits, fmt::Part* parts);
// Exponential notation with at least min_ndigits significant digits; at most 6 parts.
usize digits_to_exp_str(const u8* d, usize n, i16 x, usize min_ndigits, bool upper,
                        fmt::Part* parts);

// The pipelines, for f64, f32 and F16 (the buffers stay borrowed by the result). The
// shortest ones need MAX_SIG_DIGITS bytes of digits, the exact ones up to 1024; fixed
// notation needs 4 parts, exponential 6.
template <class T>
fmt::Formatted to_shortest_str(T v, Sign sign, usize frac_digits, u8* buf, fmt::Part* parts);
template <class T>
fmt::Formatted to_shortest_exp_str(T v, Sign sign, i16 dec_lo, i16 dec_hi, bool upper, u8* buf,
                                   fmt::Part* parts);
// The shortest pipelines writing text instead of parts, for output without padding: the
// bytes are those the parts would produce. The text goes to out[0..TEXT_CAP), and out
// must hold TEXT_CAP + TEXT_SLACK bytes, since digits and zeros are copied in whole
// blocks; nothing (out unspecified) when the text is longer than TEXT_CAP.
inline constexpr usize TEXT_CAP = 64;
inline constexpr usize TEXT_SLACK = 64;
template <class T>
Option<usize> to_shortest_text(T v, Sign sign, usize frac_digits, char* out);
// Always the exponent form ("0e0" for zero).
template <class T>
Option<usize> to_shortest_exp_text(T v, Sign sign, bool upper, char* out);

template <class T>
fmt::Formatted to_exact_exp_str(T v, Sign sign, usize ndigits, bool upper, u8* buf, usize buf_len,
                                fmt::Part* parts);
template <class T>
fmt::Formatted to_exact_fixed_str(T v, Sign sign, usize frac_digits, u8* buf, usize buf_len,
                                  fmt::Part* parts);

}  // namespace quon::core::num::flt2dec
