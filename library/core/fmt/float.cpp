#include "core/fmt/float.h"

#include "core/num/flt2dec.h"
#include "core/num/fmt.h"

namespace quon::core::fmt::float_ {

using num::F16;
using num::flt2dec::Sign;
using num::fmt::Formatted;
using num::fmt::Part;

namespace {

// The exact modes never need more digits than this (the longest exact expansion of a
// decoded f64 with its estimate's margin).
constexpr usize EXACT_BUF = 1024;

Sign sign_of(const Formatter* f) { return f->sign_plus() ? Sign::MinusPlus : Sign::Minus; }

// Without a width the parts go out as one piece when they are short (nearly always): one
// sink call instead of one per part.
Result emit(Formatter* f, const Formatted& out) {
  if (f->options.flags & flags::WIDTH) return f->pad_formatted_parts(&out);
  char text[64];
  if (Option<usize> n = out.write(text, sizeof text)) return f->write_str(Str{text, *n});
  return f->write_formatted_parts(&out);
}

template <class T>
Result decimal_common_exact(Formatter* f, T v, usize precision) {
  u8 buf[EXACT_BUF];
  Part parts[4];
  Formatted out = num::flt2dec::to_exact_fixed_str(v, sign_of(f), precision, buf, EXACT_BUF, parts);
  return emit(f, out);
}

// Shortest text without a width (nearly always) is laid out as bytes straight away; past
// the text capacity, or padded, it goes through the parts as before.
template <class T>
Result decimal_common_shortest(Formatter* f, T v, usize min_precision) {
  if ((f->options.flags & flags::WIDTH) == 0) {
    char text[num::flt2dec::TEXT_CAP + num::flt2dec::TEXT_SLACK];
    if (Option<usize> n = num::flt2dec::to_shortest_text(v, sign_of(f), min_precision, text))
      return f->write_str(Str{text, *n});
  }
  u8 buf[num::flt2dec::MAX_SIG_DIGITS];
  Part parts[4];
  Formatted out = num::flt2dec::to_shortest_str(v, sign_of(f), min_precision, buf, parts);
  return emit(f, out);
}

template <class T>
Result exponential_common_exact(Formatter* f, T v, usize precision, bool upper) {
  u8 buf[EXACT_BUF];
  Part parts[6];
  Formatted out =
      num::flt2dec::to_exact_exp_str(v, sign_of(f), precision + 1, upper, buf, EXACT_BUF, parts);
  return emit(f, out);
}

template <class T>
Result exponential_common_shortest(Formatter* f, T v, bool upper) {
  if ((f->options.flags & flags::WIDTH) == 0) {
    char text[num::flt2dec::TEXT_CAP + num::flt2dec::TEXT_SLACK];
    if (Option<usize> n = num::flt2dec::to_shortest_exp_text(v, sign_of(f), upper, text))
      return f->write_str(Str{text, *n});
  }
  u8 buf[num::flt2dec::MAX_SIG_DIGITS];
  Part parts[6];
  Formatted out = num::flt2dec::to_shortest_exp_str(v, sign_of(f), 0, 0, upper, buf, parts);
  return emit(f, out);
}

template <class T>
Result display(Formatter* f, T v) {
  if (Option<usize> p = f->precision()) return decimal_common_exact(f, v, *p);
  return decimal_common_shortest(f, v, 0);
}

template <class T>
Result exp(Formatter* f, T v, bool upper) {
  if (Option<usize> p = f->precision()) return exponential_common_exact(f, v, *p, upper);
  return exponential_common_shortest(f, v, upper);
}

// Debug's choice of notation, on the magnitude in a type that holds the bounds: fixed for
// zero and for [1e-4, 1e16) (bounds rounded to the value's type), and for NaN.
template <class T>
Result debug(Formatter* f, T v, bool fixed) {
  if (Option<usize> p = f->precision()) return decimal_common_exact(f, v, *p);
  if (fixed) return decimal_common_shortest(f, v, 1);
  return exponential_common_shortest(f, v, false);
}

bool fixed_range(double a) { return !(a >= 1e16) && (a == 0 || !(a < 1e-4)); }
bool fixed_range(float a) { return !(a >= 1e16f) && (a == 0 || !(a < 1e-4f)); }

// The 16-bit value widened exactly to f32 (for the range test only).
float widen(F16 h) {
  u32 sign = u32(h.bits & 0x8000) << 16;
  u32 exp = (h.bits >> 10) & 0x1F;
  u32 frac = h.bits & 0x3FF;
  u32 bits;
  if (exp == 0x1F) {
    bits = sign | 0x7F800000u | (frac << 13);
  } else if (exp != 0) {
    bits = sign | ((exp + 112) << 23) | (frac << 13);
  } else if (frac == 0) {
    bits = sign;
  } else {
    // Subnormal: normalise into the wider exponent range.
    u32 e = 113;
    while ((frac & 0x400) == 0) {
      frac <<= 1;
      --e;
    }
    bits = sign | (e << 23) | ((frac & 0x3FF) << 13);
  }
  float r;
  __builtin_memcpy(&r, &bits, 4);
  return r;
}
// 1e-4 rounded to 16 bits (0x068E, about 0.00010001659); 1e16 does not fit and is
// infinity there, so only infinity leaves the fixed range at the top.
constexpr u16 F16_1E_MINUS_4 = 0x068E;
bool fixed_range(F16 h) {
  float a = widen(F16{u16(h.bits & 0x7FFF)});
  return !(a >= widen(F16{0x7C00})) && (a == 0 || !(a < widen(F16{F16_1E_MINUS_4})));
}

template <class T>
T magnitude(T v) {
  return v < 0 ? -v : v;
}

}  // namespace

Result display_f64(const void* v, Formatter* f) { return display(f, *static_cast<const double*>(v)); }
Result debug_f64(const void* v, Formatter* f) {
  double x = *static_cast<const double*>(v);
  return debug(f, x, fixed_range(magnitude(x)));
}
Result lower_exp_f64(const void* v, Formatter* f) { return exp(f, *static_cast<const double*>(v), false); }
Result upper_exp_f64(const void* v, Formatter* f) { return exp(f, *static_cast<const double*>(v), true); }

Result display_f32(const void* v, Formatter* f) { return display(f, *static_cast<const float*>(v)); }
Result debug_f32(const void* v, Formatter* f) {
  float x = *static_cast<const float*>(v);
  return debug(f, x, fixed_range(magnitude(x)));
}
Result lower_exp_f32(const void* v, Formatter* f) { return exp(f, *static_cast<const float*>(v), false); }
Result upper_exp_f32(const void* v, Formatter* f) { return exp(f, *static_cast<const float*>(v), true); }

Result display_f16(const void* v, Formatter* f) { return display(f, *static_cast<const F16*>(v)); }
Result debug_f16(const void* v, Formatter* f) {
  F16 x = *static_cast<const F16*>(v);
  return debug(f, x, fixed_range(x));
}
Result lower_exp_f16(const void* v, Formatter* f) { return exp(f, *static_cast<const F16*>(v), false); }
Result upper_exp_f16(const void* v, Formatter* f) { return exp(f, *static_cast<const F16*>(v), true); }

}  // namespace quon::core::fmt::float_
