#include "core/num/dec2flt/lemire.h"

#include "core/internal/u128.h"
#include "core/num/dec2flt/lemire_generated.h"

namespace quon::core::num::dec2flt::lemire {

using common::BiasedFp;
using float_::RawFloat;

namespace {

// floor(q * log2(10)) + 63, for q within the table.
constexpr i32 power(i32 q) { return ((q * (152170 + 65536)) >> 16) + 63; }

// Inlined into compute_float: the product's halves stay in registers.
[[gnu::always_inline]] inline Product product_approx(i64 q, u64 w, u32 precision) {
  u64 mask = precision < 64 ? ~u64(0) >> precision : ~u64(0);
  usize index = usize(q - SMALLEST_POWER_OF_FIVE);
  u64 hi5 = POWER_OF_FIVE_128[index][0];
  u64 lo5 = POWER_OF_FIVE_128[index][1];
  U128 first = core::internal::u128::mul_64x64(w, hi5);
  if ((first.hi & mask) == mask) {
    // The truncated bits might matter: add the product with the low half.
    U128 second = core::internal::u128::mul_64x64(w, lo5);
    first.lo += second.hi;
    if (second.hi > first.lo) first.hi += 1;
  }
  return Product{first.lo, first.hi};
}

}  // namespace

Product compute_product_approx(i64 q, u64 w, u32 precision) {
  return product_approx(q, w, precision);
}

template <class F>
BiasedFp compute_float(i64 q, u64 w) {
  using R = RawFloat<F>;
  constexpr BiasedFp fp_zero = BiasedFp::zero_pow2(0);
  constexpr BiasedFp fp_inf = BiasedFp::zero_pow2(R::INFINITE_POWER);
  constexpr BiasedFp fp_error = BiasedFp::zero_pow2(-1);

  if (w == 0 || q < R::SMALLEST_POWER_OF_TEN) return fp_zero;
  if (q > R::LARGEST_POWER_OF_TEN) return fp_inf;
  i32 lz = __builtin_clzll(w);
  w <<= lz;
  Product p = product_approx(q, w, R::SIG_BITS + 3);
  if (p.lo == ~u64(0)) {
    // Outside this range the product may be off by one in the bits that decide.
    bool inside_safe_exponent = q >= -27 && q <= 55;
    if (!inside_safe_exponent) return fp_error;
  }
  i32 upperbit = i32(p.hi >> 63);
  i32 shift = upperbit + 64 - i32(R::SIG_BITS) - 3;
  u64 mantissa = p.hi >> shift;
  i32 power2 = power(i32(q)) + upperbit - lz - R::MINIMUM_EXPONENT;
  if (power2 <= 0) {
    // Subnormal: shift into place and round; reaching the hidden bit makes it normal.
    if (-power2 + 1 >= 64) return fp_zero;
    // A subnormal has fewer significant bits than the tie check below assumes, so for the
    // 16-bit type an exact halfway value can have as few as 18 digits and arrive here
    // without `many_digits`. Rounding it up would be wrong half of the time: leave every
    // possible exact half to the slow path, which rounds it to even.
    u32 round_bit = u32(shift + 1 - power2);
    if (round_bit < 64 && ((p.hi >> round_bit) & 1) != 0 &&
        (p.hi & ((u64(1) << round_bit) - 1)) == 0)
      return fp_error;
    mantissa >>= -power2 + 1;
    mantissa += mantissa & 1;
    mantissa >>= 1;
    return BiasedFp{mantissa, mantissa >= (u64(1) << R::SIG_BITS) ? 1 : 0};
  }
  // An exact halfway case rounds down to even.
  if (p.lo <= 1 && q >= R::MIN_EXPONENT_ROUND_TO_EVEN && q <= R::MAX_EXPONENT_ROUND_TO_EVEN &&
      (mantissa & 3) == 1 && (mantissa << shift) == p.hi)
    mantissa &= ~u64(1);
  mantissa += mantissa & 1;
  mantissa >>= 1;
  if (mantissa >= (u64(2) << R::SIG_BITS)) {
    mantissa = u64(1) << R::SIG_BITS;
    power2 += 1;
  }
  mantissa &= ~(u64(1) << R::SIG_BITS);
  if (power2 >= R::INFINITE_POWER) return fp_inf;
  return BiasedFp{mantissa, power2};
}

template BiasedFp compute_float<double>(i64, u64);
template BiasedFp compute_float<float>(i64, u64);
template BiasedFp compute_float<F16>(i64, u64);

}  // namespace quon::core::num::dec2flt::lemire
