#include "core/num/dec2flt/parse.h"

#include "core/num/dec2flt/common.h"

namespace quon::core::num::dec2flt::parse {

using namespace common;

namespace {

constexpr u64 MIN_19DIGIT_INT = 1000000000000000000ull;
// Below this, eight more digits keep the mantissa under MIN_19DIGIT_INT.
constexpr u64 MAX_BEFORE_8DIGITS = 10000000000ull;

// Adds digits while fewer than 19 significant ones are in the mantissa: eight at a time
// while eight more cannot reach 19, then one at a time.
const u8* parse_19digits(const u8* p, const u8* end, u64& mantissa) {
  u64 m = mantissa;
  while (m < MAX_BEFORE_8DIGITS && end - p >= 8) {
    u64 v = read_u64(p);
    if (!is_8digits(v)) break;
    m = m * 100000000u + parse_8digits(v);
    p += 8;
  }
  while (m < MIN_19DIGIT_INT && p < end && detail::is_digit(*p)) m = m * 10 + (*p++ - '0');
  mantissa = m;
  return p;
}

}  // namespace

Number detail::parse_many_digits(const u8* s, const u8* end, const u8* int_end, u64 mantissa,
                                i64 exponent, i64 exp_number, i64 n_digits) {
  // Leading zeros (and the point) do not count.
  n_digits -= 19;
  for (const u8* q = s; q < end && (*q == '0' || *q == '.'); ++q)
    if (*q == '0') --n_digits;
  if (n_digits <= 0) return Number{exponent + exp_number, mantissa, false, false};

  // Re-read the first 19 significant digits; the rest only moves the exponent.
  mantissa = 0;
  const u8* q = parse_19digits(s, int_end, mantissa);
  if (mantissa >= MIN_19DIGIT_INT) {
    exponent = int_end - q;
  } else {
    const u8* before = int_end + 1;  // past the point
    q = parse_19digits(before, end, mantissa);
    exponent = -(q - before);
  }
  return Number{exponent + exp_number, mantissa, false, true};
}

Option<Special> parse_inf_nan(const u8* s, usize len) {
  auto upper_equals = [s, len](const char* word, usize n) {
    if (len != n) return false;
    for (usize i = 0; i < n; ++i)
      if ((s[i] & 0xDF) != u8(word[i])) return false;
    return true;
  };
  if (upper_equals("INF", 3) || upper_equals("INFINITY", 8)) return Special::Infinity;
  if (upper_equals("NAN", 3)) return Special::Nan;
  return None;
}

}  // namespace quon::core::num::dec2flt::parse
