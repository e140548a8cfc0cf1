// The fast digit generator: 64-bit arithmetic against one cached power of ten.
//
// `format_shortest_opt` and `format_exact_opt` either prove their digits or give up
// (None); `format_shortest` and `format_exact` fall back to the big-integer generator
// (dragon.h) in that case, so they always answer. Results are the digit count and the
// exponent x of 0.d1..dn * 10^x, exactly as the fallback's.
//
//   u8 buf[MAX_SIG_DIGITS];
//   dragon::Digits r = format_shortest(d, buf, sizeof buf);
#pragma once

#include "core/num/diy_float.h"
#include "core/num/flt2dec/decoder.h"
#include "core/num/flt2dec/strategy/dragon.h"
#include "core/num/flt2dec/strategy/grisu_generated.h"
#include "core/option.h"
#include "core/types.h"

namespace quon::core::num::flt2dec::strategy::grisu {

using dragon::Digits;

// The binary exponent window the cached power brings a product into.
inline constexpr i16 ALPHA = -60;
inline constexpr i16 GAMMA = -32;

struct CachedPower {
  i16 k;
  diy_float::Fp fp;
};
// The cached power for a product exponent between alpha and gamma.
CachedPower cached_power(i16 alpha, i16 gamma);

Option<Digits> format_shortest_opt(const decoder::DecodedFinite& d, u8* buf, usize buf_len);
Digits format_shortest(const decoder::DecodedFinite& d, u8* buf, usize buf_len);

Option<Digits> format_exact_opt(const decoder::DecodedFinite& d, u8* buf, usize buf_len,
                                i16 limit);
Digits format_exact(const decoder::DecodedFinite& d, u8* buf, usize buf_len, i16 limit);

}  // namespace quon::core::num::flt2dec::strategy::grisu
