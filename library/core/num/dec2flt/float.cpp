#include "core/num/dec2flt/float.h"

namespace quon::core::num::dec2flt::float_ {

F16 RawFloat<F16>::fast_path(u64 mantissa, i64 exponent) {
  // Both operands are exact in f32 and the f32 result is rounded once more to 16 bits;
  // with 24 >= 2 * 11 + 2 bits that second rounding cannot differ from a direct one.
  float v = RawFloat<float>::fast_path(mantissa, exponent);
  u32 b;
  __builtin_memcpy(&b, &v, 4);
  return F16{f32_bits_to_f16(b)};
}

}  // namespace quon::core::num::dec2flt::float_
