/*
 * Turns floats into decimal text in shortest or exact form. Each pipeline decodes the value, picks
 * the sign, answers NaN, infinity and zero at once, and otherwise has the Grisu generator produce
 * digits and an exponent, from which a layout routine places the decimal point. The parts
 * pipelines return a description that borrows the caller's digit and part buffers, so both must
 * outlive the result. The text pipelines generate the digits inside the output itself and shift
 * them into place. The generators in turn call the rounding helper at the end.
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

// The result points at d and owns nothing, so the digits must stay unchanged until the parts have
// been written out.
Str copy_of(const u8* d, usize n) { return Str{reinterpret_cast<const char*>(d), n}; }

// NaN is tested first so that its sign bit never shows. Negative zero still gets "-".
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

// As the value is 0.d1..dn * 10^x, x counts the digits left of the point, and the three layouts
// follow from where x falls. frac_digits only adds zeros; digits are never cut.
usize digits_to_dec_str(const u8* d, usize n, i16 x, usize frac_digits, Part* parts) {
  check(n > 0, "assertion failed: !buf.is_empty()"_s);
  check(d[0] > '0', "assertion failed: buf[0] > b'0'"_s);
  if (x <= 0) {
    // Negated as i32, because 32768 does not fit i16. Digits "25" with x = -1 give "0.", one zero
    // and "25", which is 0.025.
    usize minus_exp = usize(-i32(x));
    parts[0] = Part::copy("0."_s);
    parts[1] = Part::zero(minus_exp);
    parts[2] = Part::copy(copy_of(d, n));
    // The first comparison keeps the unsigned subtraction from wrapping. With "25", x = -1 and
    // frac_digits 5, 3 > 1 holds and two zeros follow: 0.02500.
    if (frac_digits > n && frac_digits - n > minus_exp) {
      parts[3] = Part::zero((frac_digits - n) - minus_exp);
      return 4;
    }
    return 3;
  }
  usize exp = usize(x);
  // The point falls among the digits: "1234" with x = 2 is 12.34, and frac_digits 3 appends one
  // zero.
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
  // All digits are integer digits: "12" with x = 4 becomes 1200, and frac_digits 2 makes it
  // 1200.00. When x equals n the zero part is empty but still takes its slot.
  parts[0] = Part::copy(copy_of(d, n));
  parts[1] = Part::zero(exp - n);
  if (frac_digits > 0) {
    parts[2] = Part::copy("."_s);
    parts[3] = Part::zero(frac_digits);
    return 4;
  }
  return 2;
}

// One digit stands before the point, so the printed exponent is x - 1: "1234" with x = 3 is
// 1.234e2. min_ndigits counts that first digit too, and 0 asks for no padding.
usize digits_to_exp_str(const u8* d, usize n, i16 x, usize min_ndigits, bool upper, Part* parts) {
  check(n > 0, "assertion failed: !buf.is_empty()"_s);
  check(d[0] > '0', "assertion failed: buf[0] > b'0'"_s);
  usize k = 0;
  parts[k++] = Part::copy(copy_of(d, 1));
  if (n > 1 || min_ndigits > 1) {
    parts[k++] = Part::copy("."_s);
    // This part is empty when n is 1: "5" with min_ndigits 3 is "5", ".", nothing, then two zeros.
    parts[k++] = Part::copy(copy_of(d + 1, n - 1));
    if (min_ndigits > n) parts[k++] = Part::zero(min_ndigits - n);
  }
  // Widened so that the smallest i16 minus one does not overflow; its magnitude, 32769, still fits
  // the u16 below.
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
Str non_finite_word(Kind kind) { return kind == Kind::Nan ? "NaN"_s : "inf"_s; }

Formatted non_finite(Str sign, Kind kind, Part* parts) {
  parts[0] = Part::copy(non_finite_word(kind));
  return parts_of(sign, parts, 1);
}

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
  // The length passed is a constant, not a measured size, so the caller must really provide
  // MAX_SIG_DIGITS bytes.
  strategy::dragon::Digits r = strategy::grisu::format_shortest(d.full.finite, buf, MAX_SIG_DIGITS);
  return parts_of(s, parts, digits_to_dec_str(buf, r.len, r.exp, frac_digits, parts));
}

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
      // Zero counts as having exponent 0, so it is plain "0" exactly when the range [dec_lo,
      // dec_hi) contains 0.
      parts[0] = dec_lo <= 0 && 0 < dec_hi ? Part::copy("0"_s) : Part::copy(upper ? "0E0"_s : "0e0"_s);
      return parts_of(s, parts, 1);
    case Kind::Finite:
      break;
  }
  strategy::dragon::Digits r = strategy::grisu::format_shortest(d.full.finite, buf, MAX_SIG_DIGITS);
  // The range applies to the exponent as printed in d.ddd form. 1234.0 has r.exp 4 and vis_exp 3,
  // so dec_hi 4 gives fixed notation and dec_hi 3 the exponent form.
  i32 vis_exp = i32(r.exp) - 1;
  if (dec_lo <= vis_exp && vis_exp < dec_hi)
    return parts_of(s, parts, digits_to_dec_str(buf, r.len, r.exp, 0, parts));
  return parts_of(s, parts, digits_to_exp_str(buf, r.len, r.exp, 0, upper, parts));
}

namespace {

// The digits are generated straight into the text and moved a byte at a time where the
// layout needs them elsewhere (a wide copy of bytes just stored singly would wait for the
// stores); runs of zeros are written as one block of this size, which the slack covers.
constexpr usize ZERO_BLOCK = TEXT_CAP;
// A zero block starts at offset TEXT_CAP at the latest, so a slack of one block keeps its end
// inside the buffer.
static_assert(ZERO_BLOCK <= TEXT_SLACK && MAX_SIG_DIGITS + 1 <= TEXT_CAP);

// Overwrites a full block however few zeros are wanted, so anything that belongs after the start
// must be written later.
inline void put_zeros(char* out) { __builtin_memset(out, '0', ZERO_BLOCK); }

// Moves out[from..from + n) up by `by` bytes, last byte first (kept a byte loop: a call
// to memmove would read the fresh bytes wide).
inline void shift_up(char* out, usize from, usize n, usize by) {
  // The ranges may overlap; going downwards reads each byte before a moved one lands on it.
  for (usize j = from + n; j-- > from;) {
    out[j + by] = out[j];
    __asm__("" : : "r"(j));  // not a memmove pattern
  }
}

// Must run before the digits are generated: it stores to out[0] even without a sign, and the text
// then starts at 0 and replaces that byte. The result, 0 or 1, is where the text begins.
inline usize put_sign(char* out, Str s) {
  out[0] = s.len != 0 ? s.ptr[0] : '\0';
  return s.len;
}

// "NaN", "inf" or the zero forms after the sign.
Option<usize> word_text(Str word, usize at, char* out) {
  // Needs no capacity test, since the callers pass words of at most three bytes after at most one
  // sign byte.
  __builtin_memcpy(out + at, word.ptr, word.len);
  return at + word.len;
}

Option<usize> zero_fixed_text(usize frac_digits, usize at, char* out) {
  if (frac_digits == 0) return word_text("0"_s, at, out);
  if (at + 2 + frac_digits > TEXT_CAP) return None;
  out[at] = '0';
  out[at + 1] = '.';
  put_zeros(out + at + 2);
  return at + 2 + frac_digits;
}

// digits_to_dec_str's layout as text, the n digits standing at out[at..at + n).
[[gnu::always_inline]] inline Option<usize> dec_text(usize n, i16 x, usize frac_digits, usize at,
                                                    char* out) {
  if (x <= 0) {
    usize minus_exp = usize(-i32(x));
    usize tail = frac_digits > n && frac_digits - n > minus_exp ? frac_digits - n - minus_exp : 0;
    usize len = at + 2 + minus_exp + n + tail;
    // Tested before anything moves, because a small value such as 1e-300 would shift its digits
    // far past the buffer.
    if (len > TEXT_CAP) return None;
    // The digits move first, as "0." and the zeros take their old place. "25" at out[0] with x =
    // -1 moves up by 3, leaving room for "0.0".
    shift_up(out, at, n, 2 + minus_exp);
    for (usize j = 0; j < minus_exp; ++j) {
      out[at + 2 + j] = '0';
      __asm__("" : : "r"(j));  // not a memset pattern: the count is nearly always tiny
    }
    out[at] = '0';
    out[at + 1] = '.';
    if (tail != 0) put_zeros(out + len - tail);
    return len;
  }
  usize exp = usize(x);
  if (exp < n) {
    usize frac = n - exp;
    usize tail = frac_digits > frac ? frac_digits - frac : 0;
    usize len = at + n + 1 + tail;
    if (len > TEXT_CAP) return None;
    // Only the fraction digits move, by one byte, to open the gap for the point.
    shift_up(out, at + exp, frac, 1);
    out[at + exp] = '.';
    if (tail != 0) put_zeros(out + len - tail);
    return len;
  }
  usize len = at + exp + (frac_digits > 0 ? 1 + frac_digits : 0);
  if (len > TEXT_CAP) return None;
  // One block supplies both the missing integer digits and the fraction zeros, so the point has to
  // be stored after it. "12" with x = 4 and frac_digits 1 becomes 1200.0, length 6.
  put_zeros(out + at + n);
  if (frac_digits > 0) out[at + exp] = '.';
  return len;
}

// digits_to_exp_str's layout (no minimum digit count) as text, the n digits standing at
// out[at + 1..at + 1 + n).
[[gnu::always_inline]] inline Option<usize> exp_text(usize n, i16 x, bool upper, usize at,
                                                    char* out) {
  i32 e = i32(x) - 1;
  u32 mag = u32(e < 0 ? -e : e);
  usize mag_len = fmt::num_digits(u16(mag));
  usize len = at + n + (n > 1 ? 1 : 0) + 1 + (e < 0 ? 1 : 0) + mag_len;
  if (len > TEXT_CAP) return None;
  // The generator left one free byte before the digits, so only the first digit moves. "1234" at
  // out[1..5) becomes "1.234" once the point replaces the old '1'.
  out[at] = out[at + 1];
  usize k = at + 1;
  if (n > 1) {
    out[k] = '.';  // the other digits already follow it
    k += n;
  }
  out[k++] = upper ? 'E' : 'e';
  if (e < 0) out[k++] = '-';
  // The length is already known, so the exponent is filled from its last digit back to k.
  for (usize i = len; i-- > k; mag /= 10) out[i] = char('0' + mag % 10);
  return len;
}

}  // namespace

template <class T>
Option<usize> to_shortest_text(T v, Sign sign, usize frac_digits, char* out) {
  Decoded d = decoder::decode(v);
  usize at = put_sign(out, determine_sign(sign, d.full.kind, d.negative));
  switch (d.full.kind) {
    case Kind::Nan:
    case Kind::Infinite:
      return word_text(non_finite_word(d.full.kind), at, out);
    case Kind::Zero:
      return zero_fixed_text(frac_digits, at, out);
    case Kind::Finite:
      break;
  }
  // The digits land right after the sign, where the integer part belongs, so whole numbers need no
  // shifting.
  strategy::dragon::Digits r = strategy::grisu::format_shortest(
      d.full.finite, reinterpret_cast<u8*>(out + at), MAX_SIG_DIGITS);
  return dec_text(r.len, r.exp, frac_digits, at, out);
}

template <class T>
Option<usize> to_shortest_exp_text(T v, Sign sign, bool upper, char* out) {
  Decoded d = decoder::decode(v);
  usize at = put_sign(out, determine_sign(sign, d.full.kind, d.negative));
  switch (d.full.kind) {
    case Kind::Nan:
    case Kind::Infinite:
      return word_text(non_finite_word(d.full.kind), at, out);
    case Kind::Zero:
      return word_text(upper ? "0E0"_s : "0e0"_s, at, out);
    case Kind::Finite:
      break;
  }
  strategy::dragon::Digits r = strategy::grisu::format_shortest(
      d.full.finite, reinterpret_cast<u8*>(out + at + 1), MAX_SIG_DIGITS);
  return exp_text(r.len, r.exp, upper, at, out);
}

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
  // A buffer shorter than ndigits is enough if it holds maxlen, since trunc is the smaller of the
  // two. For 1.0 the decoded exponent is -54 and maxlen 61, so with ndigits 100 at most 61 digits
  // are generated.
  check(buf_len >= ndigits || buf_len >= maxlen,
        "assertion failed: buf.len() >= ndigits || buf.len() >= maxlen"_s);
  // Past maxlen every digit is zero: generate no more, the layout pads.
  usize trunc = ndigits < maxlen ? ndigits : maxlen;
  // The lowest possible limit lies below any digit position reached here, so only trunc ends the
  // generation.
  strategy::dragon::Digits r =
      strategy::grisu::format_exact(d.full.finite, buf, trunc, i16(-32768));
  return parts_of(s, parts, digits_to_exp_str(buf, r.len, r.exp, ndigits, upper, parts));
}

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
  // The digit count depends on the value's magnitude as well as on frac_digits, so the full bound
  // is required here.
  check(buf_len >= maxlen, "assertion failed: buf.len() >= maxlen"_s);
  // The last wanted digit has weight 10^-frac_digits; counts whose negation does not fit i16 are
  // clamped to its minimum.
  i16 limit = frac_digits < 0x8000 ? i16(-i32(frac_digits)) : i16(-32768);
  // With frac_digits 2 the limit is -2. 0.006 starts with no digits and exponent -2, then rounds
  // up to "1" with exponent -1, shown as 0.01; 0.004 stays at exponent -2 and shows as 0.00.
  strategy::dragon::Digits r = strategy::grisu::format_exact(d.full.finite, buf, maxlen, limit);
  // Nothing reaches the requested precision: the value shows as zero, sign kept.
  if (r.exp <= limit) return parts_of(s, parts, zero_fixed(frac_digits, parts));
  return parts_of(s, parts, digits_to_dec_str(buf, r.len, r.exp, frac_digits, parts));
}

// The template bodies live in this source file, so each float type must be instantiated here to
// link elsewhere; a further type also needs a decode overload.
#define QUON_FLT2DEC_INSTANCES(T)                                                             \
  template Formatted to_shortest_str<T>(T, Sign, usize, u8*, Part*);                          \
  template Formatted to_shortest_exp_str<T>(T, Sign, i16, i16, bool, u8*, Part*);             \
  template Option<usize> to_shortest_text<T>(T, Sign, usize, char*);                          \
  template Option<usize> to_shortest_exp_text<T>(T, Sign, bool, char*);                       \
  template Formatted to_exact_exp_str<T>(T, Sign, usize, bool, u8*, usize, Part*);            \
  template Formatted to_exact_fixed_str<T>(T, Sign, usize, u8*, usize, Part*);
QUON_FLT2DEC_INSTANCES(double)
QUON_FLT2DEC_INSTANCES(float)
QUON_FLT2DEC_INSTANCES(F16)
#undef QUON_FLT2DEC_INSTANCES

Option<u8> round_up(u8* d, usize n) {
  // Trailing nines are skipped to find the digit that absorbs the carry: "1299" stops at i = 2 and
  // becomes "1300".
  usize i = n;
  while (i > 0 && d[i - 1] == '9') --i;
  if (i > 0) {
    d[i - 1]++;
    for (usize j = i; j < n; ++j) d[j] = '0';
    return None;
  }
  // All nines: "999" becomes "100" and the returned '0' is the fourth digit of 1000, which the
  // caller appends only if it has room and wants that position.
  if (n > 0) {
    d[0] = '1';
    for (usize j = 1; j < n; ++j) d[j] = '0';
    return u8('0');
  }
  return u8('1');
}

}  // namespace quon::core::num::flt2dec
