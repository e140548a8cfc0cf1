// The Eisel-Lemire step: w * 10^q rounded to a binary float from a 128-bit approximation
// of 5^q, with a certainty check.
//
// Almost every input is decided here with one or two 64x64-bit products. When the
// approximation cannot decide the rounding, the result's p_biased is -1 and the caller
// takes the decimal slow path.
//
//   BiasedFp fp = compute_float<double>(-1, 1);   // 0.1
#pragma once

#include "core/num/dec2flt/common.h"
#include "core/num/dec2flt/float.h"
#include "core/types.h"

namespace quon::core::num::dec2flt::lemire {

struct Product {
  u64 lo;
  u64 hi;
};
// The upper 128 bits of w * 5^q (w normalised), exact in the top `precision` bits or
// flagged by an all-ones low word.
Product compute_product_approx(i64 q, u64 w, u32 precision);

template <class F>
common::BiasedFp compute_float(i64 q, u64 w);

extern template common::BiasedFp compute_float<double>(i64, u64);
extern template common::BiasedFp compute_float<float>(i64, u64);
extern template common::BiasedFp compute_float<F16>(i64, u64);

}  // namespace quon::core::num::dec2flt::lemire
