/*
 * Drives the conversion from text to float: one template strips the sign, parses the rest and
 * tries ever slower methods until one gives a definite answer. The methods work on magnitudes, and
 * the sign is put back at the end. A negative `p_biased` passes control to the slow path, which
 * reads the text again instead of the parsed number.
 */
#include "core/num/dec2flt.h"

#include "core/internal/u128.h"
#include "core/num/dec2flt/common.h"
#include "core/num/dec2flt/float.h"
#include "core/num/dec2flt/lemire.h"
#include "core/num/dec2flt/parse.h"
#include "core/num/dec2flt/slow.h"

namespace quon::core::num::dec2flt {

using common::BiasedFp;
using core::result::Err;
using core::result::Ok;
using float_::RawFloat;

namespace {

constexpr Str EMPTY_TEXT = "cannot parse float from empty string"_s;
constexpr Str INVALID_TEXT = "invalid float literal"_s;

template <class F>
F with_sign(typename RawFloat<F>::Bits bits, bool negative) {
  using R = RawFloat<F>;
  return R::from_bits(typename R::Bits(bits | (negative ? R::SIGN : 0)));
}

template <class F>
Option<F> try_fast_path(const parse::Number& n) {
  using R = RawFloat<F>;
  if (n.many_digits || n.mantissa > R::MAX_MANTISSA_FAST_PATH ||
      n.exponent < R::MIN_EXPONENT_FAST_PATH || n.exponent > R::MAX_EXPONENT_DISGUISED_FAST_PATH)
    return None;
  if (n.exponent <= R::MAX_EXPONENT_FAST_PATH) return R::fast_path(n.mantissa, n.exponent);
  // A disguised case such as 123e30: move powers of ten into the mantissa while it stays
  // exact.
  u64 scale = internal::u128::POW10.v[n.exponent - R::MAX_EXPONENT_FAST_PATH].lo;
  u64 mantissa;
  if (__builtin_mul_overflow(n.mantissa, scale, &mantissa)) return None;
  if (mantissa > R::MAX_MANTISSA_FAST_PATH) return None;
  return R::fast_path(mantissa, R::MAX_EXPONENT_FAST_PATH);
}

template <class F>
F negate_if(F v, bool negative) {
  // `F16` is negated by flipping its sign bit. For the native types unary minus turns 0.0 into
  // -0.0, so "-0" keeps its sign.
  if constexpr (__is_same(F, F16)) {
    return F16{u16(v.bits ^ (negative ? 0x8000 : 0))};
  } else {
    return negative ? -v : v;
  }
}

template <class F>
core::result::Result<F, ParseFloatError> dec2flt(const char* text, usize len) {
  using R = RawFloat<F>;
  const u8* s = reinterpret_cast<const u8*>(text);
  if (len == 0) return Err(ParseFloatError{FloatErrorKind::Empty});
  bool negative = s[0] == '-';
  if (s[0] == '-' || s[0] == '+') {
    ++s;
    --len;
    // A lone sign counts as invalid, not as empty.
    if (len == 0) return Err(ParseFloatError{FloatErrorKind::Invalid});
  }
  Option<parse::Number> parsed = parse::parse_number(s, len);
  if (!parsed) {
    Option<parse::Special> special = parse::parse_inf_nan(s, len);
    if (!special) return Err(ParseFloatError{FloatErrorKind::Invalid});
    return Ok(with_sign<F>(*special == parse::Special::Nan ? R::NAN_BITS : R::INFINITY_BITS,
                           negative));
  }
  const parse::Number& num = *parsed;
  if (Option<F> v = try_fast_path<F>(num)) return Ok(negate_if(*v, negative));

  // When digits were dropped, the true value lies between `mantissa` and `mantissa + 1`. If both
  // ends round to the same float, so does everything between them.
  BiasedFp fp = lemire::compute_float<F>(num.exponent, num.mantissa);
  // With digits dropped, the result is certain only if the next mantissa rounds the same.
  if (num.many_digits && fp.p_biased >= 0 &&
      !(fp == lemire::compute_float<F>(num.exponent, num.mantissa + 1)))
    fp.p_biased = -1;
  if (fp.p_biased < 0) fp = slow::parse_long_mantissa<F>(s, len);

  using Bits = typename R::Bits;
  // Zero and infinity need no case of their own: both have m = 0 and differ only in the exponent
  // field.
  Bits bits = Bits(fp.m | (u64(u32(fp.p_biased)) << R::SIG_BITS));
  return Ok(with_sign<F>(bits, negative));
}

}  // namespace

core::fmt::Result display_parse_float_error(const void* e, core::fmt::Formatter* f) {
  const auto* err = static_cast<const ParseFloatError*>(e);
  return f->pad(err->kind == FloatErrorKind::Empty ? EMPTY_TEXT : INVALID_TEXT);
}

core::result::Result<double, ParseFloatError> from_str_f64(const char* s, usize len) {
  return dec2flt<double>(s, len);
}
core::result::Result<float, ParseFloatError> from_str_f32(const char* s, usize len) {
  return dec2flt<float>(s, len);
}
core::result::Result<F16, ParseFloatError> from_str_f16(const char* s, usize len) {
  return dec2flt<F16>(s, len);
}

}  // namespace quon::core::num::dec2flt
