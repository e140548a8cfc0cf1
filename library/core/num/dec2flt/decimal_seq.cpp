/*
 * Holds a decimal number as an array of digits and multiplies or divides it by powers of two in
 * place. The value is 0.d1d2d3... times 10^`decimal_point`. Parsing fills the array, the shifts
 * rewrite it and move the point, and rounding reads off the integer part. Digits that do not fit
 * are dropped, and `truncated` remembers that a non-zero one was lost, which decides ties later.
 */
#include "core/num/dec2flt/decimal_seq.h"

#include "core/num/dec2flt/common.h"
#include "core/num/dec2flt/decimal_seq_generated.h"

namespace quon::core::num::dec2flt::decimal_seq {

using namespace common;

namespace {

// Characters below '0' wrap to large values, so one comparison checks both ends.
bool is_digit(u8 c) { return u8(c - '0') < 10; }

// How many digits a left shift adds: the digit count of 2^shift, or one fewer when the
// number's leading digits are below those of 5^shift.
usize number_of_digits_decimal_left_shift(const DecimalSeq& d, usize shift) {
  shift &= 63;
  // The top 5 bits hold the digit count, the low 11 the offset of the digits of 5^shift; the next
  // entry's offset ends them.
  u16 x_a = NUMBER_OF_DIGITS_DECIMAL_LEFT_SHIFT[shift];
  u16 x_b = NUMBER_OF_DIGITS_DECIMAL_LEFT_SHIFT[shift + 1];
  usize num_new_digits = x_a >> 11;
  usize pow5_a = x_a & 0x7FF;
  usize pow5_b = x_b & 0x7FF;
  for (usize i = 0; i < pow5_b - pow5_a; ++i) {
    u8 p5 = POW5_DIGITS[pow5_a + i];
    // For shift 3 the digits are compared with 125: 12 runs out first and gains none (96), while
    // 13 is above and gains one (104).
    if (i >= d.num_digits) return num_new_digits - 1;
    if (d.digits[i] == p5) continue;
    return d.digits[i] < p5 ? num_new_digits - 1 : num_new_digits;
  }
  return num_new_digits;
}

// Keeps a decimal point computed in 64 bits inside the range where it still means "far
// too small" or "far too large" without overflowing the 32-bit field.
i32 clamp_point(i64 p) {
  constexpr i64 LIMIT = i64(1) << 30;
  return i32(p < -LIMIT ? -LIMIT : p > LIMIT ? LIMIT : p);
}

}  // namespace

void DecimalSeq::trim() {
  while (num_digits != 0 && digits[num_digits - 1] == 0) --num_digits;
}

u64 DecimalSeq::round() const {
  if (num_digits == 0 || decimal_point < 0) return 0;
  // Up to 18 integer digits cannot overflow 64 bits; anything longer saturates.
  if (decimal_point > 18) return ~u64(0);
  usize dp = usize(decimal_point);
  u64 n = 0;
  for (usize i = 0; i < dp; ++i) {
    n *= 10;
    if (i < num_digits) n += digits[i];
  }
  bool round_up = false;
  if (dp < num_digits) {
    round_up = digits[dp] >= 5;
    // An exact half goes to even, so 2.5 gives 2 and 3.5 gives 4. If digits were lost, the value
    // is above the half and rounds up.
    if (digits[dp] == 5 && dp + 1 == num_digits)
      round_up = truncated || (dp != 0 && (digits[dp - 1] & 1) != 0);
  }
  return n + (round_up ? 1 : 0);
}

// Works from the last digit to the first, so writes never overtake unread digits; this is why the
// new length must be known beforehand. `n` stays below 10 * 2^shift, so `shift` must not exceed
// 60.
void DecimalSeq::left_shift(usize shift) {
  if (num_digits == 0) return;
  usize num_new_digits = number_of_digits_decimal_left_shift(*this, shift);
  usize read_index = num_digits;
  usize write_index = num_digits + num_new_digits;
  u64 n = 0;
  while (read_index != 0) {
    --read_index;
    --write_index;
    n += u64(digits[read_index]) << shift;
    u64 quotient = n / 10;
    u64 remainder = n - 10 * quotient;
    if (write_index < MAX_DIGITS)
      digits[write_index] = u8(remainder);
    else if (remainder > 0)
      truncated = true;
    n = quotient;
  }
  while (n > 0) {
    --write_index;
    u64 quotient = n / 10;
    u64 remainder = n - 10 * quotient;
    if (write_index < MAX_DIGITS)
      digits[write_index] = u8(remainder);
    else if (remainder > 0)
      truncated = true;
    n = quotient;
  }
  num_digits += num_new_digits;
  if (num_digits > MAX_DIGITS) num_digits = MAX_DIGITS;
  decimal_point += i32(num_new_digits);
  trim();
}

// Long division by 2^shift, with the same limit of 60. For 1 shifted by 1, a zero is appended to
// make n = 10, the point moves from 1 to 0 and the digit 5 is written: 0.5.
void DecimalSeq::right_shift(usize shift) {
  usize read_index = 0;
  usize write_index = 0;
  u64 n = 0;
  while ((n >> shift) == 0) {
    if (read_index < num_digits) {
      n = 10 * n + digits[read_index++];
    } else if (n == 0) {
      return;
    } else {
      while ((n >> shift) == 0) {
        n *= 10;
        ++read_index;
      }
      break;
    }
  }
  decimal_point -= i32(read_index) - 1;
  if (decimal_point < -DECIMAL_POINT_RANGE) {
    num_digits = 0;
    decimal_point = 0;
    truncated = false;
    return;
  }
  u64 mask = (u64(1) << shift) - 1;
  while (read_index < num_digits) {
    u8 new_digit = u8(n >> shift);
    n = 10 * (n & mask) + digits[read_index++];
    digits[write_index++] = new_digit;
  }
  // Each round adds a factor of two to the remainder, so it reaches zero after a bounded number of
  // digits.
  while (n > 0) {
    u8 new_digit = u8(n >> shift);
    n = 10 * (n & mask);
    if (write_index < MAX_DIGITS)
      digits[write_index++] = new_digit;
    else if (new_digit > 0)
      truncated = true;
  }
  num_digits = write_index;
  trim();
}

// Expects text without a sign and reports no errors; it just stops at the first character that
// does not fit.
DecimalSeq parse_decimal_seq(const u8* s, usize len) {
  DecimalSeq d;
  d.num_digits = 0;
  d.decimal_point = 0;
  d.truncated = false;
  const u8* p = s;
  const u8* end = s + len;
  const u8* start = p;
  while (p < end && *p == '0') ++p;
  while (p < end && is_digit(*p)) d.try_add_digit(u8(*p++ - '0'));
  i64 decimal_point = 0;
  if (p < end && *p == '.') {
    ++p;
    const u8* first = p;
    // These zeros are not stored, but `first` lies before them, so they still move the point.
    if (d.num_digits == 0)
      while (p < end && *p == '0') ++p;
    // The bound keeps the eight-byte copy inside the array.
    while (end - p >= 8 && d.num_digits + 8 < DecimalSeq::MAX_DIGITS) {
      u64 v = read_u64(p);
      if (!is_8digits(v)) break;
      v -= 0x3030303030303030ull;
      __builtin_memcpy(d.digits + d.num_digits, &v, 8);
      d.num_digits += 8;
      p += 8;
    }
    while (p < end && is_digit(*p)) d.try_add_digit(u8(*p++ - '0'));
    decimal_point = -(p - first);
  }
  if (d.num_digits != 0) {
    // Trailing zeros carry no value; the point moves instead.
    usize n_trailing_zeros = 0;
    for (const u8* q = p; q > start;) {
      u8 c = *--q;
      if (c == '0')
        ++n_trailing_zeros;
      else if (c != '.')
        break;
    }
    // For "1200.50" the point starts at -2, one trailing zero makes it -1, and the five remaining
    // digits make it 4: 0.12005e4.
    decimal_point += i64(n_trailing_zeros);
    d.num_digits -= n_trailing_zeros;
    decimal_point += i64(d.num_digits);
    if (d.num_digits > DecimalSeq::MAX_DIGITS) {
      d.truncated = true;
      d.num_digits = DecimalSeq::MAX_DIGITS;
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool neg_exp = false;
    if (p < end && (*p == '-' || *p == '+')) {
      neg_exp = *p == '-';
      ++p;
    }
    i64 exp_num = 0;
    while (p < end && is_digit(*p)) {
      // Once saturated, further digits are still consumed but no longer counted.
      if (exp_num < EXPONENT_SATURATION) exp_num = 10 * exp_num + (*p - '0');
      ++p;
    }
    decimal_point += neg_exp ? -exp_num : exp_num;
  }
  d.decimal_point = clamp_point(decimal_point);
  for (usize i = d.num_digits; i < DecimalSeq::MAX_DIGITS_WITHOUT_OVERFLOW; ++i) d.digits[i] = 0;
  return d;
}

}  // namespace quon::core::num::dec2flt::decimal_seq
