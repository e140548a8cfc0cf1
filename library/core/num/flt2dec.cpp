/*
 * Lays out floating-point numbers as a sign and a short list of text parts, for shortest or exact
 * output in fixed or exponent notation. Each entry point decodes the value, settles NaN, infinity
 * and zero directly, and has the digit generator fill buf for the rest. The digits mean 0.d1d2...
 * * 10^exp, and the layout helpers place the point and describe runs of zeros by their length. The
 * parts are built from pointers into the caller's buf and parts, so both must stay alive and
 * unchanged while the result is in use.
 */
#include "core/num/flt2dec.h"

#include "core/num/flt2dec/strategy/grisu.h"
#include "core/panicking.h"

namespace quon::core::num::flt2dec {

using decoder::Decoded;
using decoder::Kind;
using fmt::Formatted;
using fmt::Part;

namespace {

void check(bool ok, Str message) {
  if (!ok) [[unlikely]]
    core::panicking::panic(message, QUON_HERE);
}

Str copy_of(const u8* d, usize n) { return Str{reinterpret_cast<const char*>(d), n}; }

// NaN never shows a sign. A negative zero does show its minus, in either mode, because only the
// negative flag is tested.
Str determine_sign(Sign sign, Kind kind, bool negative) {
  if (kind == Kind::Nan) return ""_s;
  if (negative) return "-"_s;
  return sign == Sign::MinusPlus ? "+"_s : ""_s;
}

Formatted parts_of(Str sign, const Part* parts, usize n) {
  return Formatted{sign, Slice<const Part>{parts, n}};
}

// Zero in fixed notation: "0" or "0." and the fraction zeros.
usize zero_fixed(usize frac_digits, Part* parts) {
  if (frac_digits > 0) {
    parts[0] = Part::copy("0."_s);
    parts[1] = Part::zero(frac_digits);
    return 2;
  }
  parts[0] = Part::copy("0"_s);
  return 1;
}

}  // namespace

// Writes 0.d1d2...dn * 10^x in fixed notation, using up to four parts. frac_digits is a minimum:
// it adds zeros but never cuts digits. The first digit must not be zero, or the point would be
// placed for the wrong magnitude.
usize digits_to_dec_str(const u8* d, usize n, i16 x, usize frac_digits, Part* parts) {
  check(n > 0, "assertion failed: !buf.is_empty()"_s);
  check(d[0] > '0', "assertion failed: buf[0] > b'0'"_s);
  if (x <= 0) {
    usize minus_exp = usize(-i32(x));
    parts[0] = Part::copy("0."_s);
    parts[1] = Part::zero(minus_exp);
    parts[2] = Part::copy(copy_of(d, n));
    // Digits 1234 with x = -2 give 0.001234; eight fraction digits then need (8 - 4) - 2 = 2 more
    // zeros. Testing in two steps keeps the unsigned subtractions from wrapping.
    if (frac_digits > n && frac_digits - n > minus_exp) {
      parts[3] = Part::zero((frac_digits - n) - minus_exp);
      return 4;
    }
    return 3;
  }
  usize exp = usize(x);
  // The point falls inside the digits: 1234 with x = 2 gives 12.34, and three fraction digits add
  // one zero.
  if (exp < n) {
    parts[0] = Part::copy(copy_of(d, exp));
    parts[1] = Part::copy("."_s);
    parts[2] = Part::copy(copy_of(d + exp, n - exp));
    if (frac_digits > n - exp) {
      parts[3] = Part::zero(frac_digits - (n - exp));
      return 4;
    }
    return 3;
  }
  // The digits end at or before the point: 12 with x = 4 gives 1200. When x equals n the zero run
  // has length 0.
  parts[0] = Part::copy(copy_of(d, n));
  parts[1] = Part::zero(exp - n);
  if (frac_digits > 0) {
    parts[2] = Part::copy("."_s);
    parts[3] = Part::zero(frac_digits);
    return 4;
  }
  return 2;
}

// Writes one digit, the point, the remaining digits and the exponent, so parts needs room for six
// entries. min_ndigits counts the leading digit too, and 0 asks for no padding.
usize digits_to_exp_str(const u8* d, usize n, i16 x, usize min_ndigits, bool upper, Part* parts) {
  check(n > 0, "assertion failed: !buf.is_empty()"_s);
  check(d[0] > '0', "assertion failed: buf[0] > b'0'"_s);
  usize k = 0;
  parts[k++] = Part::copy(copy_of(d, 1));
  if (n > 1 || min_ndigits > 1) {
    parts[k++] = Part::copy("."_s);
    parts[k++] = Part::copy(copy_of(d + 1, n - 1));
    if (min_ndigits > n) parts[k++] = Part::zero(min_ndigits - n);
  }
  // The point moves from before the first digit to after it, which lowers the exponent by one:
  // 1234 with x = -2 becomes 1.234e-3. The wider type keeps the subtraction from overflowing.
  i32 exp = i32(x) - 1;
  if (exp < 0) {
    parts[k++] = Part::copy(upper ? "E-"_s : "e-"_s);
    parts[k++] = Part::number(u16(-exp));
  } else {
    parts[k++] = Part::copy(upper ? "E"_s : "e"_s);
    parts[k++] = Part::number(u16(exp));
  }
  return k;
}

// NaN and the infinities are one word each, whatever the mode.
Formatted non_finite(Str sign, Kind kind, Part* parts) {
  parts[0] = Part::copy(kind == Kind::Nan ? "NaN"_s : "inf"_s);
  return parts_of(sign, parts, 1);
}

// buf must hold at least MAX_SIG_DIGITS bytes, since that length is passed on to the generator
// without a check here.
template <class T>
Formatted to_shortest_str(T v, Sign sign, usize frac_digits, u8* buf, Part* parts) {
  Decoded d = decoder::decode(v);
  Str s = determine_sign(sign, d.full.kind, d.negative);
  switch (d.full.kind) {
    case Kind::Nan:
    case Kind::Infinite:
      return non_finite(s, d.full.kind, parts);
    case Kind::Zero:
      return parts_of(s, parts, zero_fixed(frac_digits, parts));
    case Kind::Finite:
      break;
  }
  strategy::dragon::Digits r = strategy::grisu::format_shortest(d.full.finite, buf, MAX_SIG_DIGITS);
  return parts_of(s, parts, digits_to_dec_str(buf, r.len, r.exp, frac_digits, parts));
}

// Picks fixed notation when the exponent shown in scientific form lies in [dec_lo, dec_hi),
// otherwise exponent notation. An empty range, such as 0 to 0, forces exponent notation.
template <class T>
Formatted to_shortest_exp_str(T v, Sign sign, i16 dec_lo, i16 dec_hi, bool upper, u8* buf,
                              Part* parts) {
  Decoded d = decoder::decode(v);
  Str s = determine_sign(sign, d.full.kind, d.negative);
  switch (d.full.kind) {
    case Kind::Nan:
    case Kind::Infinite:
      return non_finite(s, d.full.kind, parts);
    case Kind::Zero:
      // Zero has no leading digit to take an exponent from, so it is tested against the range as
      // exponent 0.
      parts[0] = dec_lo <= 0 && 0 < dec_hi ? Part::copy("0"_s) : Part::copy(upper ? "0E0"_s : "0e0"_s);
      return parts_of(s, parts, 1);
    case Kind::Finite:
      break;
  }
  strategy::dragon::Digits r = strategy::grisu::format_shortest(d.full.finite, buf, MAX_SIG_DIGITS);
  // For 1234 the generator's exponent is 4 and the visible one is 3, as in 1.234e3.
  i32 vis_exp = i32(r.exp) - 1;
  if (dec_lo <= vis_exp && vis_exp < dec_hi)
    return parts_of(s, parts, digits_to_dec_str(buf, r.len, r.exp, 0, parts));
  return parts_of(s, parts, digits_to_exp_str(buf, r.len, r.exp, 0, upper, parts));
}

// ndigits is the total number of significant digits, including the one before the point; zero with
// ndigits 3 gives 0.00e0.
template <class T>
Formatted to_exact_exp_str(T v, Sign sign, usize ndigits, bool upper, u8* buf, usize buf_len,
                           Part* parts) {
  check(ndigits > 0, "assertion failed: ndigits > 0"_s);
  Decoded d = decoder::decode(v);
  Str s = determine_sign(sign, d.full.kind, d.negative);
  switch (d.full.kind) {
    case Kind::Nan:
    case Kind::Infinite:
      return non_finite(s, d.full.kind, parts);
    case Kind::Zero:
      if (ndigits > 1) {
        parts[0] = Part::copy("0."_s);
        parts[1] = Part::zero(ndigits - 1);
        parts[2] = Part::copy(upper ? "E0"_s : "e0"_s);
        return parts_of(s, parts, 3);
      }
      parts[0] = Part::copy(upper ? "0E0"_s : "0e0"_s);
      return parts_of(s, parts, 1);
    case Kind::Finite:
      break;
  }
  usize maxlen = estimate_max_buf_len(d.full.finite.exp);
  check(buf_len >= ndigits || buf_len >= maxlen,
        "assertion failed: buf.len() >= ndigits || buf.len() >= maxlen"_s);
  // Past maxlen every digit is zero: generate no more, the layout pads.
  usize trunc = ndigits < maxlen ? ndigits : maxlen;
  // The lowest possible limit leaves the digit count as the only bound on the output.
  strategy::dragon::Digits r =
      strategy::grisu::format_exact(d.full.finite, buf, trunc, i16(-32768));
  return parts_of(s, parts, digits_to_exp_str(buf, r.len, r.exp, ndigits, upper, parts));
}

// frac_digits is the exact number of digits after the point. The buffer must hold maxlen digits
// even when few are requested.
template <class T>
Formatted to_exact_fixed_str(T v, Sign sign, usize frac_digits, u8* buf, usize buf_len,
                             Part* parts) {
  Decoded d = decoder::decode(v);
  Str s = determine_sign(sign, d.full.kind, d.negative);
  switch (d.full.kind) {
    case Kind::Nan:
    case Kind::Infinite:
      return non_finite(s, d.full.kind, parts);
    case Kind::Zero:
      return parts_of(s, parts, zero_fixed(frac_digits, parts));
    case Kind::Finite:
      break;
  }
  usize maxlen = estimate_max_buf_len(d.full.finite.exp);
  check(buf_len >= maxlen, "assertion failed: buf.len() >= maxlen"_s);
  // The limit is the lowest decimal position to generate, -2 for two fraction digits. Requests of
  // 32768 or more are clamped to fit i16; the layout still pads to the full frac_digits.
  i16 limit = frac_digits < 0x8000 ? i16(-i32(frac_digits)) : i16(-32768);
  strategy::dragon::Digits r = strategy::grisu::format_exact(d.full.finite, buf, maxlen, limit);
  // Nothing reaches the requested precision: the value shows as zero, sign kept.
  if (r.exp <= limit) return parts_of(s, parts, zero_fixed(frac_digits, parts));
  // Here exp is above the limit: with two fraction digits, exp -1 and the digit 1 give 0.01,
  // whereas exp -2 would mean less than 0.01 and has already returned as 0.00.
  return parts_of(s, parts, digits_to_dec_str(buf, r.len, r.exp, frac_digits, parts));
}

#define QUON_FLT2DEC_INSTANCES(T)                                                             \
  template Formatted to_shortest_str<T>(T, Sign, usize, u8*, Part*);                          \
  template Formatted to_shortest_exp_str<T>(T, Sign, i16, i16, bool, u8*, Part*);             \
  template Formatted to_exact_exp_str<T>(T, Sign, usize, bool, u8*, usize, Part*);            \
  template Formatted to_exact_fixed_str<T>(T, Sign, usize, u8*, usize, Part*);
// The template bodies live in this file, so each supported type is instantiated here.
QUON_FLT2DEC_INSTANCES(double)
QUON_FLT2DEC_INSTANCES(float)
QUON_FLT2DEC_INSTANCES(F16)
#undef QUON_FLT2DEC_INSTANCES

Option<u8> round_up(u8* d, usize n) {
  // Adds one unit in the last place to ASCII digits, keeping their number. Trailing nines are
  // skipped to find the digit that takes the carry: 1299 becomes 1300.
  usize i = n;
  while (i > 0 && d[i - 1] == '9') --i;
  if (i > 0) {
    d[i - 1]++;
    for (usize j = i; j < n; ++j) d[j] = '0';
    return None;
  }
  // All nines: 999 becomes 100 and the returned '0' is the extra digit of 1000, so the caller must
  // also raise its exponent. With no digits at all, the carry itself is returned as '1'.
  if (n > 0) {
    d[0] = '1';
    for (usize j = 1; j < n; ++j) d[j] = '0';
    return u8('0');
  }
  return u8('1');
}

}  // namespace quon::core::num::flt2dec
