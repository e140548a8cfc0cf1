/*
 * Tells whether a format record is plain text and estimates how much space its output needs,
 * without rendering it.
 */
#include "core/fmt/arguments.h"

namespace quon::core::fmt {

Option<Str> Arguments::as_literal() const {
  if (args_len != 0) return None;
  if (pieces_len == 1) return pieces[0];
  if (pieces_len == 0) return Str{"", 0};
  return None;
}

usize Arguments::capacity_hint() const {
  usize sum = 0;
  for (usize i = 0; i < pieces_len; ++i) sum += pieces[i].len;
  if (args_len == 0) return sum;
  // A short text that begins with an argument gives too little to estimate from.
  if (pieces_len > 0 && pieces[0].len == 0 && sum < 16) return 0;
  usize doubled;
  // An overflowing estimate becomes 0 rather than a wrapped number.
  if (__builtin_mul_overflow(sum, usize(2), &doubled)) return 0;
  return doubled;
}

}  // namespace quon::core::fmt
