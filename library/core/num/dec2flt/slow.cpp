/*
 * Scales a decimal by powers of two until it lies in [1/2, 1), then moves the significand's bits
 * above the point and rounds. The input stays equal to d * 2^exp2 through the loops, so each shift
 * of d is matched by an opposite change of exp2. The result is a fraction without its hidden bit
 * and a biased exponent.
 */
#include "core/num/dec2flt/slow.h"

#include "core/num/dec2flt/decimal_seq.h"
#include "core/num/dec2flt/float.h"

namespace quon::core::num::dec2flt::slow {

using common::BiasedFp;
using decimal_seq::DecimalSeq;
using float_::RawFloat;

namespace {

constexpr usize MAX_SHIFT = 60;
constexpr usize NUM_POWERS = 19;
// Bits that move a decimal point by n places without overshooting: floor(n * log2(10)).
constexpr u8 POWERS[NUM_POWERS] = {0,  3,  6,  9,  13, 16, 19, 23, 26, 29,
                                   33, 36, 39, 43, 46, 49, 53, 56, 59};

usize get_shift(usize n) { return n < NUM_POWERS ? POWERS[n] : MAX_SHIFT; }

}  // namespace

template <class F>
BiasedFp parse_long_mantissa(const u8* s, usize len) {
  using R = RawFloat<F>;
  constexpr BiasedFp fp_zero = BiasedFp::zero_pow2(0);
  constexpr BiasedFp fp_inf = BiasedFp::zero_pow2(R::INFINITE_POWER);

  DecimalSeq d = decimal_seq::parse_decimal_seq(s, len);
  // The value is below 10^decimal_point, so at -325 it is under half of the smallest f64 subnormal
  // and rounds to zero in every type.
  if (d.num_digits == 0 || d.decimal_point < -324) return fp_zero;
  if (d.decimal_point >= 310) return fp_inf;

  i32 exp2 = 0;
  while (d.decimal_point > 0) {
    usize shift = get_shift(usize(d.decimal_point));
    d.right_shift(shift);
    if (d.decimal_point < -DecimalSeq::DECIMAL_POINT_RANGE) return fp_zero;
    exp2 += i32(shift);
  }
  while (d.decimal_point <= 0) {
    usize shift;
    if (d.decimal_point == 0) {
      if (d.digits[0] >= 5) break;
      // A leading 1 takes two doublings (0.125 becomes 0.5), 2 to 4 take one; neither can reach 1.
      shift = d.digits[0] <= 1 ? 2 : 1;
    } else {
      shift = get_shift(usize(-d.decimal_point));
    }
    d.left_shift(shift);
    if (d.decimal_point > DecimalSeq::DECIMAL_POINT_RANGE) return fp_inf;
    exp2 -= i32(shift);
  }
  // The value is now in [1/2, 1).
  exp2 -= 1;
  // Below the normal range the exponent stops at its minimum and the value shrinks instead, so
  // rounding happens at the subnormal bit position.
  while (R::MINIMUM_EXPONENT + 1 > exp2) {
    usize n = usize((R::MINIMUM_EXPONENT + 1) - exp2);
    if (n > MAX_SHIFT) n = MAX_SHIFT;
    d.right_shift(n);
    exp2 += i32(n);
  }
  if (exp2 - R::MINIMUM_EXPONENT >= R::INFINITE_POWER) return fp_inf;

  d.left_shift(R::SIG_BITS + 1);
  u64 mantissa = d.round();
  if (mantissa >= (u64(1) << (R::SIG_BITS + 1))) {
    // Rounding carried into a new bit.
    d.right_shift(1);
    exp2 += 1;
    mantissa = d.round();
    if (exp2 - R::MINIMUM_EXPONENT >= R::INFINITE_POWER) return fp_inf;
  }
  i32 power2 = exp2 - R::MINIMUM_EXPONENT;
  // Without the hidden bit this is a subnormal, stored with exponent 0; one that rounded up to
  // 2^SIG_BITS keeps 1.
  if (mantissa < (u64(1) << R::SIG_BITS)) power2 -= 1;
  mantissa &= (u64(1) << R::SIG_BITS) - 1;
  return BiasedFp{mantissa, power2};
}

template BiasedFp parse_long_mantissa<double>(const u8*, usize);
template BiasedFp parse_long_mantissa<float>(const u8*, usize);
template BiasedFp parse_long_mantissa<F16>(const u8*, usize);

}  // namespace quon::core::num::dec2flt::slow
