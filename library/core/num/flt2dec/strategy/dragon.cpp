#include "core/num/flt2dec/strategy/dragon.h"

#include "core/num/flt2dec.h"
#include "core/panicking.h"

namespace quon::core::num::flt2dec::strategy::dragon {

using bignum::Big32x40;

namespace {

constexpr u32 POW10[10] = {1,      10,      100,      1000,      10000,
                           100000, 1000000, 10000000, 100000000, 1000000000};
constexpr u32 TWOPOW10[10] = {2,      20,      200,      2000,      20000,
                              200000, 2000000, 20000000, 200000000, 2000000000};

// 5^16 .. 5^256 as digit arrays, computed here once during compilation.
struct Pow5 {
  u32 digits[19];
  usize len;
};
constexpr Pow5 pow5_of(usize n) {
  Big32x40 b = Big32x40::from_small(1);
  b.mul_pow5(n);
  Pow5 p{};
  for (usize i = 0; i < b.size; ++i) p.digits[i] = b.base[i];
  p.len = b.size;
  return p;
}
constexpr Pow5 POW5TO16 = pow5_of(16);
constexpr Pow5 POW5TO32 = pow5_of(32);
constexpr Pow5 POW5TO64 = pow5_of(64);
constexpr Pow5 POW5TO128 = pow5_of(128);
constexpr Pow5 POW5TO256 = pow5_of(256);
static_assert(POW5TO16.len == 2 && POW5TO32.len == 3 && POW5TO64.len == 5 &&
              POW5TO128.len == 10 && POW5TO256.len == 19);

// x / (2 * 10^n), truncated: by 10^9 while more than nine powers remain, then the rest.
Big32x40& div_2pow10(Big32x40& x, usize n) {
  constexpr usize largest = 9;
  while (n > largest) {
    x.div_rem_small(POW10[largest]);
    n -= largest;
  }
  x.div_rem_small(TWOPOW10[n]);
  return x;
}

struct Multiples {
  Big32x40 s1, s2, s4, s8;
  explicit Multiples(const Big32x40& s) : s1(s), s2(s), s4(s), s8(s) {
    s2.mul_pow2(1);
    s4.mul_pow2(2);
    s8.mul_pow2(3);
  }
  // The digit m / s (known to be below 10); m becomes the remainder.
  u8 extract(Big32x40& m) const {
    u8 d = 0;
    if (m >= s8) { m.sub(s8); d += 8; }
    if (m >= s4) { m.sub(s4); d += 4; }
    if (m >= s2) { m.sub(s2); d += 2; }
    if (m >= s1) { m.sub(s1); d += 1; }
    return d;
  }
};

u64 to_u64(const Big32x40& b) {
  return (b.size > 1 ? u64(b.base[1]) << 32 : 0) | (b.size > 0 ? b.base[0] : 0);
}

// The digit loop and the final rounding of format_exact in 64-bit words; the caller has
// checked that the scale is below 2^59, so 8 * scale and 10 * remainder fit.
Digits exact_small(const Big32x40& mant_big, const Big32x40& scale_big, u8* buf, usize buf_len,
                   usize len, i32 k, i16 limit) {
  u64 m = to_u64(mant_big);
  u64 s1 = to_u64(scale_big), s2 = s1 << 1, s4 = s1 << 2, s8 = s1 << 3;
  for (usize i = 0; i < len; ++i) {
    if (m == 0) {
      for (usize j = i; j < len; ++j) buf[j] = '0';
      return Digits{len, i16(k)};
    }
    u8 d = 0;
    if (m >= s8) { m -= s8; d += 8; }
    if (m >= s4) { m -= s4; d += 4; }
    if (m >= s2) { m -= s2; d += 2; }
    if (m >= s1) { m -= s1; d += 1; }
    buf[i] = u8('0' + d);
    m *= 10;
  }
  u64 half = s1 * 5;
  if (m > half || (m == half && len > 0 && (buf[len - 1] & 1) == 1)) {
    if (Option<u8> c = round_up(buf, len)) {
      ++k;
      if (k > limit && len < buf_len) buf[len++] = *c;
    }
  }
  return Digits{len, i16(k)};
}

void check(bool ok, Str message) {
  if (!ok) [[unlikely]]
    core::panicking::panic(message, QUON_HERE);
}

}  // namespace

Big32x40& mul_pow10(Big32x40& x, usize n) {
  if (n < 8) return x.mul_small(POW10[n]);
  if (n & 7) x.mul_small(POW10[n & 7] >> (n & 7));
  if (n & 8) x.mul_small(POW10[8] >> 8);
  if (n & 16) x.mul_digits(POW5TO16.digits, POW5TO16.len);
  if (n & 32) x.mul_digits(POW5TO32.digits, POW5TO32.len);
  if (n & 64) x.mul_digits(POW5TO64.digits, POW5TO64.len);
  if (n & 128) x.mul_digits(POW5TO128.digits, POW5TO128.len);
  if (n & 256) x.mul_digits(POW5TO256.digits, POW5TO256.len);
  return x.mul_pow2(n);
}

Digits format_shortest(const decoder::DecodedFinite& d, u8* buf, usize buf_len) {
  check(d.mant > 0, "assertion failed: d.mant > 0"_s);
  check(d.minus > 0, "assertion failed: d.minus > 0"_s);
  check(d.plus > 0, "assertion failed: d.plus > 0"_s);
  check(d.mant + d.plus > d.mant, "assertion failed: d.mant.checked_add(d.plus).is_some()"_s);
  check(d.mant >= d.minus, "assertion failed: d.mant.checked_sub(d.minus).is_some()"_s);
  check(buf_len >= MAX_SIG_DIGITS, "assertion failed: buf.len() >= MAX_SIG_DIGITS"_s);

  // "a before b": a < b, or a <= b when the interval includes its ends.
  auto before = [inclusive = d.inclusive](const Big32x40& a, const Big32x40& b) {
    return inclusive ? a <= b : a < b;
  };

  i32 k = estimate_scaling_factor(d.mant + d.plus, d.exp);
  Big32x40 mant = Big32x40::from_u64(d.mant);
  Big32x40 minus = Big32x40::from_u64(d.minus);
  Big32x40 plus = Big32x40::from_u64(d.plus);
  Big32x40 scale = Big32x40::from_small(1);
  if (d.exp < 0) {
    scale.mul_pow2(usize(-d.exp));
  } else {
    mant.mul_pow2(usize(d.exp));
    minus.mul_pow2(usize(d.exp));
    plus.mul_pow2(usize(d.exp));
  }
  if (k >= 0) {
    mul_pow10(scale, usize(k));
  } else {
    mul_pow10(mant, usize(-k));
    mul_pow10(minus, usize(-k));
    mul_pow10(plus, usize(-k));
  }
  // The estimate may be one too low.
  Big32x40 high = mant;
  high.add(plus);
  if (before(scale, high)) {
    ++k;
  } else {
    mant.mul_small(10);
    minus.mul_small(10);
    plus.mul_small(10);
  }

  Multiples s(scale);
  bool down, up;
  usize i = 0;
  for (;;) {
    u8 digit = s.extract(mant);
    buf[i++] = u8('0' + digit);
    down = before(mant, minus);
    high = mant;
    high.add(plus);
    up = before(scale, high);
    if (down || up) break;
    mant.mul_small(10);
    minus.mul_small(10);
    plus.mul_small(10);
  }
  // Both neighbours fit: take the nearer, and round up on an exact tie.
  if (up && (!down || mant.mul_pow2(1) >= scale)) {
    if (Option<u8> c = round_up(buf, i)) {
      buf[i++] = *c;
      ++k;
    }
  }
  return Digits{i, i16(k)};
}

Digits format_exact(const decoder::DecodedFinite& d, u8* buf, usize buf_len, i16 limit) {
  check(d.mant > 0, "assertion failed: d.mant > 0"_s);
  check(d.mant < (u64(1) << 61), "assertion failed: d.mant < (1 << 61)"_s);
  check(buf_len > 0, "assertion failed: !buf.is_empty()"_s);

  i32 k = estimate_scaling_factor(d.mant, d.exp);
  Big32x40 mant = Big32x40::from_u64(d.mant);
  Big32x40 scale = Big32x40::from_small(1);
  if (d.exp < 0) {
    scale.mul_pow2(usize(-d.exp));
  } else {
    mant.mul_pow2(usize(d.exp));
  }
  if (k >= 0) {
    mul_pow10(scale, usize(k));
  } else {
    mul_pow10(mant, usize(-k));
  }
  // The estimate is one too low when adding half a unit of the last requested digit
  // reaches the scale.
  Big32x40 t = scale;
  div_2pow10(t, buf_len).add(mant);
  if (t >= scale) {
    ++k;
  } else {
    mant.mul_small(10);
  }

  usize len = k < limit ? 0 : usize(k - limit) < buf_len ? usize(k - limit) : buf_len;
  // Values of ordinary size keep the scale below 2^59 and the remainder below ten scales:
  // the same digits then come from 64-bit words instead of 1280-bit numbers.
  if (scale.bit_length() <= 59 && mant.bit_length() <= 63)
    return exact_small(mant, scale, buf, buf_len, len, k, limit);
  if (len > 0) {
    Multiples s(scale);
    for (usize i = 0; i < len; ++i) {
      if (mant.is_zero()) {
        // The value is exact here: the rest are zeros and nothing rounds.
        for (usize j = i; j < len; ++j) buf[j] = '0';
        return Digits{len, i16(k)};
      }
      buf[i] = u8('0' + s.extract(mant));
      mant.mul_small(10);
    }
  }
  // The rest against half a unit: above rounds up, an exact half to an even last digit.
  auto order = mant <=> scale.mul_small(5);
  if (order > 0 || (order == 0 && len > 0 && (buf[len - 1] & 1) == 1)) {
    if (Option<u8> c = round_up(buf, len)) {
      ++k;
      if (k > limit && len < buf_len) buf[len++] = *c;
    }
  }
  return Digits{len, i16(k)};
}

}  // namespace quon::core::num::flt2dec::strategy::dragon
