#include "core/num/dec2flt/float.h"

namespace quon::core::num::dec2flt::float_ {

namespace {

// Indexed by exponent & 31; the slots past 10^22 are unused.
constinit const double POW10_F64[32] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 0,    0,    0,    0,    0,    0,    0,    0,    0};
// Indexed by exponent & 15.
constinit const float POW10_F32[16] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f,
                                       1e8f, 1e9f, 1e10f, 0,   0,    0,    0,    0};

}  // namespace

double RawFloat<double>::fast_path(u64 mantissa, i64 exponent) {
  double v = u64_to_f64_exact(mantissa);
  return exponent < 0 ? v / POW10_F64[(-exponent) & 31] : v * POW10_F64[exponent & 31];
}

float RawFloat<float>::fast_path(u64 mantissa, i64 exponent) {
  float v = float(u32(mantissa));
  return exponent < 0 ? v / POW10_F32[(-exponent) & 15] : v * POW10_F32[exponent & 15];
}

F16 RawFloat<F16>::fast_path(u64 mantissa, i64 exponent) {
  // Both operands are exact in f32 and the f32 result is rounded once more to 16 bits;
  // with 24 >= 2 * 11 + 2 bits that second rounding cannot differ from a direct one.
  float v = RawFloat<float>::fast_path(mantissa, exponent);
  u32 b;
  __builtin_memcpy(&b, &v, 4);
  return F16{f32_bits_to_f16(b)};
}

}  // namespace quon::core::num::dec2flt::float_
