#include "quonc_demangle/v0/punycode.h"

namespace quon::quonc_demangle::v0::punycode {

namespace {

constexpr u32 BASE = 36;
constexpr u32 T_MIN = 1;
constexpr u32 T_MAX = 26;
constexpr u32 SKEW = 38;
constexpr u32 DAMP = 700;
constexpr u32 INITIAL_BIAS = 72;
constexpr u32 INITIAL_N = 0x80;

// The digit value of a byte of the encoded part, or BASE when it is none.
u32 digit_value(u8 b) {
  if (b - u32('a') < 26) return b - u32('a');
  if (b - u32('0') < 10) return b - u32('0') + 26;
  return BASE;
}

// The bias for the next delta, after `delta` was decoded with `points` code points in the
// output (counting the one about to be inserted).
u32 adapt(u32 delta, u32 points, bool first) {
  delta /= first ? DAMP : 2;
  delta += delta / points;
  u32 k = 0;
  while (delta > ((BASE - T_MIN) * T_MAX) / 2) {
    delta /= BASE - T_MIN;
    k += BASE;
  }
  return k + ((BASE - T_MIN + 1) * delta) / (delta + SKEW);
}

}  // namespace

Option<usize> decode(Str basic, Str encoded, u32 (&out)[MAX_CHARS]) {
  if (basic.len > MAX_CHARS) return core::option::None;
  usize len = 0;
  for (char c : basic) out[len++] = u8(c);

  u32 n = INITIAL_N;
  u32 i = 0;
  u32 bias = INITIAL_BIAS;
  usize pos = 0;
  while (pos < encoded.len) {
    // One generalised variable-length integer: the distance to the next insertion.
    const u32 old_i = i;
    u32 w = 1;
    for (u32 k = BASE;; k += BASE) {
      if (pos == encoded.len) return core::option::None;
      const u32 digit = digit_value(u8(encoded[pos++]));
      if (digit == BASE) return core::option::None;
      u32 step;
      if (__builtin_mul_overflow(digit, w, &step) || __builtin_add_overflow(i, step, &i))
        return core::option::None;
      const u32 t = k <= bias ? T_MIN : (k >= bias + T_MAX ? T_MAX : k - bias);
      if (digit < t) break;
      if (__builtin_mul_overflow(w, BASE - t, &w)) return core::option::None;
    }
    const u32 points = u32(len) + 1;
    bias = adapt(i - old_i, points, old_i == 0);
    if (__builtin_add_overflow(n, i / points, &n)) return core::option::None;
    i %= points;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return core::option::None;
    if (len == MAX_CHARS) return core::option::None;
    for (usize j = len; j > i; --j) out[j] = out[j - 1];
    out[i] = n;
    ++len;
    ++i;
  }
  return len;
}

}  // namespace quon::quonc_demangle::v0::punycode
