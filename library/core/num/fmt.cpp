/*
 * Lays out a number from parts into a caller's buffer. Formatted writes the sign, then lets each
 * Part fill the space left, stopping at the first that does not fit.
 */
#include "core/num/fmt.h"

namespace quon::core::num::fmt {

usize Part::len() const {
  switch (kind) {
    case Kind::Num:
      return num_digits(num);
    default:
      return count;
  }
}

Option<usize> Part::write(char* out, usize cap) const {
  usize n = len();
  if (n > cap) return None;
  switch (kind) {
    case Kind::Zero:
      __builtin_memset(out, '0', n);
      break;
    case Kind::Num: {
      u16 v = num;
      // Digits come out lowest first, so filling runs backwards: 305 has n = 3 and stores '5',
      // '0', '3' at indexes 2, 1, 0.
      for (usize i = n; i-- > 0; v /= 10) out[i] = char('0' + v % 10);
      break;
    }
    case Kind::Copy:
      __builtin_memcpy(out, ptr, n);
      break;
  }
  return n;
}

usize Formatted::len() const {
  usize n = sign.len;
  for (const Part& p : parts) n += p.len();
  return n;
}

Option<usize> Formatted::write(char* out, usize cap) const {
  if (sign.len > cap) return None;
  for (usize i = 0; i < sign.len; ++i) out[i] = sign.ptr[i];
  usize at = sign.len;
  for (const Part& p : parts) {
    // No underflow in cap - at: a part succeeds only if its length fits, so at never passes cap.
    Option<usize> n = p.write(out + at, cap - at);
    if (n.is_none()) return None;
    at += *n;
  }
  return at;
}

}  // namespace quon::core::num::fmt
