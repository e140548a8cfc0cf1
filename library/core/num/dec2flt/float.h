// The per-type constants and conversions of float parsing, for f64, f32 and the 16-bit
// `F16`.
//
// Every parsing step is written once over `RawFloat<T>`; each type brings its own
// significand width, exponent limits and one correctly rounded multiply and divide for the
// fast path. The 16-bit type has no arithmetic of its own on this target: its fast path
// computes in f32 and rounds once to 16 bits, which gives the correctly rounded quotient
// or product because f32 carries more than twice the 16-bit precision plus two bits.
//
//   using F = RawFloat<float>;
//   F::Bits b = F::bits_of(m, p_biased, negative);
#pragma once

#include "core/num/flt2dec/decoder.h"
#include "core/types.h"

namespace quon::core::num::dec2flt::float_ {

// Exact conversion of an integer below 2^53 without the x87 unit (the halves are exact
// in f64 and so is their sum); one signed conversion when it fits 31 bits.
inline double u64_to_f64_exact(u64 m) {
  if (m < (u64(1) << 31)) return double(i32(m));
  return double(i32(m >> 32)) * 4294967296.0 + double(i32(u32(m) >> 1)) * 2.0 + double(i32(m & 1));
}

// Powers of ten exact in each type, indexed by exponent & 31 (f64) and & 15 (f32); the
// slots past the last exact power are unused.
inline constexpr double POW10_F64[32] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 0,    0,    0,    0,    0,    0,    0,    0,    0};
inline constexpr float POW10_F32[16] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f,
                                        1e8f, 1e9f, 1e10f, 0,   0,    0,    0,    0};

// An f32 rounded to the nearest 16-bit value, ties to even (overflow gives infinity).
constexpr u16 f32_bits_to_f16(u32 b) {
  u16 sign = u16((b >> 16) & 0x8000);
  u32 exp = (b >> 23) & 0xFF;
  u32 frac = b & 0x7FFFFF;
  if (exp == 0xFF) return u16(sign | 0x7C00 | (frac ? 0x200 : 0));
  i32 e = i32(exp) - 127 + 15;
  if (e >= 31) return u16(sign | 0x7C00);
  u32 mant = frac | (exp ? 0x800000u : 0);
  // Bits to drop: 13 for normals, more below the 16-bit normal range.
  u32 shift = e >= 1 ? 13 : u32(13 + 1 - e);
  if (shift > 24) return sign;
  u32 kept = mant >> shift;
  u32 rest = mant & ((1u << shift) - 1);
  u32 half = 1u << (shift - 1);
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  if (e >= 1) {
    // kept holds the hidden bit; a carry out of the significand raises the exponent.
    u32 bits = (u32(e) << 10) + (kept - 0x400);
    if (bits >= 0x7C00) return u16(sign | 0x7C00);
    return u16(sign | bits);
  }
  return u16(sign | kept);  // subnormal, or the smallest normal after a carry
}

template <class T>
struct RawFloat;

template <>
struct RawFloat<double> {
  using Bits = u64;
  static constexpr u32 SIG_BITS = 52;
  static constexpr i64 MIN_EXPONENT_FAST_PATH = -22;
  static constexpr i64 MAX_EXPONENT_FAST_PATH = 22;
  static constexpr i64 MAX_EXPONENT_DISGUISED_FAST_PATH = 37;
  static constexpr u64 MAX_MANTISSA_FAST_PATH = u64(2) << SIG_BITS;
  static constexpr i64 SMALLEST_POWER_OF_TEN = -342;
  static constexpr i64 LARGEST_POWER_OF_TEN = 308;
  static constexpr i64 MIN_EXPONENT_ROUND_TO_EVEN = -4;
  static constexpr i64 MAX_EXPONENT_ROUND_TO_EVEN = 23;
  static constexpr i32 INFINITE_POWER = 2047;
  // Minus the exponent bias: the binary exponent a biased exponent of 0 stands for.
  static constexpr i32 MINIMUM_EXPONENT = -1023;

  // One correctly rounded operation on exact operands: |exponent| <= 22, mantissa <= 2^53.
  static double fast_path(u64 mantissa, i64 exponent) {
    double v = u64_to_f64_exact(mantissa);
    return exponent < 0 ? v / POW10_F64[(-exponent) & 31] : v * POW10_F64[exponent & 31];
  }
  static double from_bits(u64 b) {
    double d;
    __builtin_memcpy(&d, &b, 8);
    return d;
  }
  static constexpr u64 SIGN = u64(1) << 63;
  static constexpr u64 INFINITY_BITS = 0x7FF0000000000000ull;
  static constexpr u64 NAN_BITS = 0x7FF8000000000000ull;
};

template <>
struct RawFloat<float> {
  using Bits = u32;
  static constexpr u32 SIG_BITS = 23;
  static constexpr i64 MIN_EXPONENT_FAST_PATH = -10;
  static constexpr i64 MAX_EXPONENT_FAST_PATH = 10;
  static constexpr i64 MAX_EXPONENT_DISGUISED_FAST_PATH = 17;
  static constexpr u64 MAX_MANTISSA_FAST_PATH = u64(2) << SIG_BITS;
  static constexpr i64 SMALLEST_POWER_OF_TEN = -65;
  static constexpr i64 LARGEST_POWER_OF_TEN = 38;
  static constexpr i64 MIN_EXPONENT_ROUND_TO_EVEN = -17;
  static constexpr i64 MAX_EXPONENT_ROUND_TO_EVEN = 10;
  static constexpr i32 INFINITE_POWER = 255;
  static constexpr i32 MINIMUM_EXPONENT = -127;

  static float fast_path(u64 mantissa, i64 exponent) {
    float v = float(i32(mantissa));  // at most 2^24
    return exponent < 0 ? v / POW10_F32[(-exponent) & 15] : v * POW10_F32[exponent & 15];
  }
  static float from_bits(u32 b) {
    float f;
    __builtin_memcpy(&f, &b, 4);
    return f;
  }
  static constexpr u32 SIGN = u32(1) << 31;
  static constexpr u32 INFINITY_BITS = 0x7F800000u;
  static constexpr u32 NAN_BITS = 0x7FC00000u;
};

template <>
struct RawFloat<F16> {
  using Bits = u16;
  static constexpr u32 SIG_BITS = 10;
  static constexpr i64 MIN_EXPONENT_FAST_PATH = -4;
  static constexpr i64 MAX_EXPONENT_FAST_PATH = 4;
  static constexpr i64 MAX_EXPONENT_DISGUISED_FAST_PATH = 7;
  static constexpr u64 MAX_MANTISSA_FAST_PATH = u64(2) << SIG_BITS;
  static constexpr i64 SMALLEST_POWER_OF_TEN = -27;
  static constexpr i64 LARGEST_POWER_OF_TEN = 4;
  static constexpr i64 MIN_EXPONENT_ROUND_TO_EVEN = -22;
  static constexpr i64 MAX_EXPONENT_ROUND_TO_EVEN = 5;
  static constexpr i32 INFINITE_POWER = 31;
  static constexpr i32 MINIMUM_EXPONENT = -15;

  static F16 fast_path(u64 mantissa, i64 exponent);
  static F16 from_bits(u16 b) { return F16{b}; }
  static constexpr u16 SIGN = u16(1) << 15;
  static constexpr u16 INFINITY_BITS = 0x7C00;
  static constexpr u16 NAN_BITS = 0x7E00;
};


}  // namespace quon::core::num::dec2flt::float_
