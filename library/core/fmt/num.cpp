#include "core/fmt/num.h"

namespace quon::core::fmt::num {

namespace {

// "00" "01" ... "99": pair k at bytes 2k, 2k+1; the single digit d is byte 2d+1.
constexpr char DEC_PAIRS[201] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr char LOWER_HEX[] = "0123456789abcdef";
constexpr char UPPER_HEX[] = "0123456789ABCDEF";
constexpr Str HEX_PREFIX = Str::lit("0x");
constexpr usize U64_HEX_DIGITS = 16;
constexpr usize U128_HEX_DIGITS = 32;

inline void put_pair(char* at, u32 k) {
  at[0] = DEC_PAIRS[2 * k];
  at[1] = DEC_PAIRS[2 * k + 1];
}

// Four digits at a time while more than three remain, then a pair, then a last digit.
// `end` is one past the last digit; returns the first.
inline char* dec_u32_backwards(u32 r, bool was_zero, char* end) {
  char* p = end;
  while (r > 999) {
    u32 q = r % 10000;
    r /= 10000;
    p -= 4;
    put_pair(p, q / 100);
    put_pair(p + 2, q % 100);
  }
  if (r > 9) {
    p -= 2;
    put_pair(p, r % 100);
    r /= 100;
  }
  if (r != 0 || was_zero) *--p = DEC_PAIRS[2 * r + 1];
  return p;
}

inline char* dec_u64_backwards(u64 n, char* end) {
  char* p = end;
  u64 r = n;
  // 64-bit divisions only while the value does not fit a word; the rest is 32-bit.
  while (r > 0xFFFFFFFFu) {
    u32 q = u32(r % 10000);
    r /= 10000;
    p -= 4;
    put_pair(p, q / 100);
    put_pair(p + 2, q % 100);
  }
  return dec_u32_backwards(u32(r), n == 0, p);
}

template <class U>
inline Str hex_digits(U x, const char* table, char* buf, usize len) {
  char* p = buf + len;
  for (;;) {
    *--p = table[x & 0xF];
    bool more = x >= 16;
    x >>= 4;
    if (!more) break;
  }
  return Str{p, usize(buf + len - p)};
}

template <class U>
inline Result fmt_hex(U x, const char* table, Formatter* f) {
  char buf[U64_HEX_DIGITS];
  return f->pad_integral(true, HEX_PREFIX, hex_digits(x, table, buf, sizeof buf));
}

// The low half always gives all 16 of its digits once a high half follows it.
inline Result fmt_hex_u128(U128 x, const char* table, Formatter* f) {
  char buf[U128_HEX_DIGITS];
  if (x.hi == 0) return f->pad_integral(true, HEX_PREFIX, hex_digits(x.lo, table, buf, sizeof buf));
  char* p = buf + U128_HEX_DIGITS;
  u64 lo = x.lo;
  for (usize i = 0; i < U64_HEX_DIGITS; ++i, lo >>= 4) *--p = table[lo & 0xF];
  Str high = hex_digits(x.hi, table, buf, U128_HEX_DIGITS - U64_HEX_DIGITS);
  return f->pad_integral(true, HEX_PREFIX, Str{high.ptr, high.len + U64_HEX_DIGITS});
}

}  // namespace

Str u32_fmt(u32 n, char* buf, usize len) {
  char* end = buf + len;
  char* p = dec_u32_backwards(n, n == 0, end);
  return Str{p, usize(end - p)};
}

Str u64_fmt(u64 n, char* buf, usize len) {
  char* end = buf + len;
  char* p = dec_u64_backwards(n, end);
  return Str{p, usize(end - p)};
}

Result fmt_u32(u32 magnitude, bool is_nonnegative, Formatter* f) {
  char buf[U32_DECIMAL_DIGITS];
  return f->pad_integral(is_nonnegative, Str{"", 0}, u32_fmt(magnitude, buf, sizeof buf));
}

Result fmt_u64(u64 magnitude, bool is_nonnegative, Formatter* f) {
  char buf[U64_DECIMAL_DIGITS];
  return f->pad_integral(is_nonnegative, Str{"", 0}, u64_fmt(magnitude, buf, sizeof buf));
}

Result display_u32(const void* v, Formatter* f) {
  return fmt_u32(*static_cast<const u32*>(v), true, f);
}
Result display_u64(const void* v, Formatter* f) {
  return fmt_u64(*static_cast<const u64*>(v), true, f);
}
Result display_i32(const void* v, Formatter* f) {
  i32 x = *static_cast<const i32*>(v);
  u32 mag = x < 0 ? 0u - u32(x) : u32(x);
  return fmt_u32(mag, x >= 0, f);
}
Result display_i64(const void* v, Formatter* f) {
  i64 x = *static_cast<const i64*>(v);
  u64 mag = x < 0 ? 0u - u64(x) : u64(x);
  return fmt_u64(mag, x >= 0, f);
}
Result display_usize(const void* v, Formatter* f) {
  return fmt_u32(u32(*static_cast<const usize*>(v)), true, f);
}
Result display_isize(const void* v, Formatter* f) {
  isize x = *static_cast<const isize*>(v);
  u32 mag = x < 0 ? 0u - u32(x) : u32(x);
  return fmt_u32(mag, x >= 0, f);
}

Result lower_hex_u32(const void* v, Formatter* f) {
  return fmt_hex(*static_cast<const u32*>(v), LOWER_HEX, f);
}
Result lower_hex_u64(const void* v, Formatter* f) {
  return fmt_hex(*static_cast<const u64*>(v), LOWER_HEX, f);
}
Result lower_hex_usize(const void* v, Formatter* f) {
  return fmt_hex(u32(*static_cast<const usize*>(v)), LOWER_HEX, f);
}
Result upper_hex_u32(const void* v, Formatter* f) {
  return fmt_hex(*static_cast<const u32*>(v), UPPER_HEX, f);
}
Result upper_hex_u64(const void* v, Formatter* f) {
  return fmt_hex(*static_cast<const u64*>(v), UPPER_HEX, f);
}
Result upper_hex_usize(const void* v, Formatter* f) {
  return fmt_hex(u32(*static_cast<const usize*>(v)), UPPER_HEX, f);
}

Result lower_hex_u128(const void* v, Formatter* f) {
  return fmt_hex_u128(*static_cast<const U128*>(v), LOWER_HEX, f);
}
Result upper_hex_u128(const void* v, Formatter* f) {
  return fmt_hex_u128(*static_cast<const U128*>(v), UPPER_HEX, f);
}

}  // namespace quon::core::fmt::num
