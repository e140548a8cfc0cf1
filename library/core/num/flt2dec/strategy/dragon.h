// The exact digit generator: big-integer arithmetic that always finds the shortest digits
// that read back as the value, or the correctly rounded digits of a requested length.
//
// It is the fallback of the fast generator (grisu.h) for the few values whose digits that
// one cannot prove, and the reference it is tested against. Both generators take a
// decoded value and return (digit count, exponent) with the value 0.d1..dn * 10^exp.
//
//   u8 buf[MAX_SIG_DIGITS];
//   Digits r = format_shortest(d, buf, sizeof buf);   // 0.1 -> "1", exp 0
//   Digits e = format_exact(d, buf, 3, -2);           // at most 3 digits, none below 10^-2
#pragma once

#include "core/num/bignum.h"
#include "core/num/flt2dec/decoder.h"
#include "core/types.h"

namespace quon::core::num::flt2dec::strategy::dragon {

// The exponent is within i16's range but held in a full word: the caller reads it back
// right after the generator stored it, and a wider read of a narrower store would wait.
struct Digits {
  usize len;
  i32 exp;
};

// Multiplies x by 10^n, n below 512: as a power of five followed by one shift.
bignum::Big32x40& mul_pow10(bignum::Big32x40& x, usize n);

// Shortest digits of d; buf holds at least MAX_SIG_DIGITS bytes.
Digits format_shortest(const decoder::DecodedFinite& d, u8* buf, usize buf_len);

// The correctly rounded digits of d (ties to even) up to buf_len of them, stopping at the
// digit of weight 10^limit; fewer digits are returned when the value is exact sooner.
Digits format_exact(const decoder::DecodedFinite& d, u8* buf, usize buf_len, i16 limit);

}  // namespace quon::core::num::flt2dec::strategy::dragon
