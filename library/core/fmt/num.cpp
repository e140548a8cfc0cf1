// Integer formatting for every width and trait, one implementation per operation: decimal
// digits of a 32-, 64- or 128-bit magnitude, radix digits of a bit pattern, and the
// exponent form of a magnitude. The per-type formatting functions at the end only choose
// the magnitude or pattern and the routine.
#include "core/fmt/num.h"

#include "core/internal/u128.h"
#include "core/num/fmt.h"
#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::core::fmt::num {

#define QUON_DEC_ROW(d) \
  d, '0', d, '1', d, '2', d, '3', d, '4', d, '5', d, '6', d, '7', d, '8', d, '9'
#define QUON_DEC_TABLE                                                                           \
  {QUON_DEC_ROW('0'), QUON_DEC_ROW('1'), QUON_DEC_ROW('2'), QUON_DEC_ROW('3'), QUON_DEC_ROW('4'), \
   QUON_DEC_ROW('5'), QUON_DEC_ROW('6'), QUON_DEC_ROW('7'), QUON_DEC_ROW('8'), QUON_DEC_ROW('9')}
constinit const char DEC_DIGITS_LUT[200] = QUON_DEC_TABLE;

namespace {

// The library's own reads use a private copy: an exported object is reached through the
// global offset table, one load more on every digit routine.
constexpr char PAIRS[200] = QUON_DEC_TABLE;
#undef QUON_DEC_TABLE
#undef QUON_DEC_ROW

namespace w = ::quon::core::internal::u128;
using ::quon::core::num::fmt::Formatted;
using ::quon::core::num::fmt::Part;

constexpr char LOWER_HEX[] = "0123456789abcdef";
constexpr char UPPER_HEX[] = "0123456789ABCDEF";
constexpr char OCTAL[] = "01234567";
constexpr char BINARY[] = "01";
constexpr Str HEX_PREFIX = Str::lit("0x");
constexpr Str OCTAL_PREFIX = Str::lit("0o");
constexpr Str BINARY_PREFIX = Str::lit("0b");
constexpr Str NO_PREFIX = Str{"", 0};

inline void put_pair(char* at, u32 k) {
  at[0] = PAIRS[2 * k];
  at[1] = PAIRS[2 * k + 1];
}

inline Str between(const char* from, const char* end) { return Str{from, usize(end - from)}; }

// ---- decimal digits ---------------------------------------------------------------------

// Four digits at a time while more than three remain, then a pair, then a last digit.
// `end` is one past the last digit; returns the first. `was_zero` writes the lone 0.
inline char* dec_u32(u32 r, bool was_zero, char* end) {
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
  if (r != 0 || was_zero) *--p = PAIRS[2 * r + 1];
  return p;
}

inline char* dec_u64(u64 n, char* end) {
  char* p = end;
  u64 r = n;
  // 64-bit divisions (a library call here) only while the value does not fit a word.
  while (r > 0xFFFFFFFFu) {
    u32 q = u32(r % 10000);
    r /= 10000;
    p -= 4;
    put_pair(p, q / 100);
    put_pair(p + 2, q % 100);
  }
  return dec_u32(u32(r), n == 0, p);
}

// Exactly 8 digits of v < 10^8, leading zeros included, ending at end.
inline void dec_8(u32 v, char* end) {
  u32 hi = v / 10000, lo = v % 10000;
  put_pair(end - 8, hi / 100);
  put_pair(end - 6, hi % 100);
  put_pair(end - 4, lo / 100);
  put_pair(end - 2, lo % 100);
}

// Exactly 16 digits of v < 10^16: one 64-bit division, the rest in 32 bits.
inline void dec_16(u64 v, char* end) {
  dec_8(u32(v % 100000000u), end);
  dec_8(u32(v / 100000000u), end - 8);
}

// Up to 39 digits: two divisions by 10^16 through the reciprocal, then 64-bit work.
inline char* dec_u128(U128 n, char* end) {
  if (w::fits_u64(n)) return dec_u64(n.lo, end);
  w::DivRem16 first = w::divrem_1e16(n);
  dec_16(first.rem, end);
  w::DivRem16 second = w::divrem_1e16(first.quot);
  if (w::is_zero(second.quot)) return dec_u64(second.rem, end - 16);
  dec_16(second.rem, end - 16);
  // What is left is below 2^128 / 10^32, at most 7 digits.
  return dec_u32(u32(second.quot.lo), false, end - 32);
}

inline char* dec_digits(u32 n, char* end) { return dec_u32(n, n == 0, end); }
inline char* dec_digits(u64 n, char* end) { return dec_u64(n, end); }
inline char* dec_digits(U128 n, char* end) { return dec_u128(n, end); }

// ---- radix digits -----------------------------------------------------------------------

// Digits of a bit pattern, SHIFT bits per digit; zero gives one digit.
template <unsigned SHIFT, class U>
inline char* radix_native(U x, const char* table, char* end) {
  constexpr U MASK = (U(1) << SHIFT) - 1;
  char* p = end;
  for (;;) {
    *--p = table[x & MASK];
    bool more = x > MASK;
    x >>= SHIFT;
    if (!more) break;
  }
  return p;
}

template <unsigned SHIFT>
inline char* radix_digits(u32 x, const char* table, char* end) {
  return radix_native<SHIFT>(x, table, end);
}
template <unsigned SHIFT>
inline char* radix_digits(u64 x, const char* table, char* end) {
  return radix_native<SHIFT>(x, table, end);
}
// While the high half is non-zero there are certainly more digits; the rest is 64-bit.
template <unsigned SHIFT>
inline char* radix_digits(U128 x, const char* table, char* end) {
  constexpr u64 MASK = (u64(1) << SHIFT) - 1;
  char* p = end;
  while (x.hi != 0) {
    *--p = table[x.lo & MASK];
    x = w::shr(x, SHIFT);
  }
  return radix_native<SHIFT>(x.lo, table, p);
}

template <unsigned SHIFT, unsigned BITS, class U>
inline Result fmt_radix(U pattern, const char* table, Str prefix, Formatter* f) {
  char buf[(BITS + SHIFT - 1) / SHIFT];
  char* end = buf + sizeof buf;
  return f->pad_integral(true, prefix, between(radix_digits<SHIFT>(pattern, table, end), end));
}

// ---- exponent form ----------------------------------------------------------------------

// Decimal digit count minus one, without a loop: the constant trick maps v < 10^5 to
// 0..4 by which of four additions carries into bit 17.
inline u32 log10_small(u32 v) {
  return (((v + 393206) & (v + 524188)) ^ ((v + 916504) & (v + 514288))) >> 17;
}
inline u32 exp_log10(u64 n) {
  u32 e = 0;
  if (n >= 10'000'000'000ull) {
    n /= 10'000'000'000ull;
    e += 10;
  }
  // Below 10^10 now, which may still exceed 32 bits.
  if (n >= 100000) {
    n /= 100000;
    e += 5;
  }
  return e + log10_small(u32(n));
}
inline u32 exp_log10(u32 n) { return exp_log10(u64(n)); }
inline u32 exp_log10(U128 n) { return w::fits_u64(n) ? exp_log10(n.lo) : w::log10_floor(n); }

// The arithmetic the exponent form needs, for each magnitude type.
template <class U>
inline U exp_pow10(u32 k);
template <>
inline u32 exp_pow10<u32>(u32 k) {
  return u32(w::POW10.v[k].lo);
}
template <>
inline u64 exp_pow10<u64>(u32 k) {
  return w::POW10.v[k].lo;
}
template <>
inline U128 exp_pow10<U128>(u32 k) {
  return w::POW10.v[k];
}
template <class U>
inline void exp_divrem(U n, U d, U* q, U* r) {
  *q = n / d;
  *r = n % d;
}
inline void exp_divrem(U128 n, U128 d, U128* q, U128* r) {
  w::DivRem qr = w::divrem(n, d);
  *q = qr.quot;
  *r = qr.rem;
}
template <class U>
inline bool exp_lt(U a, U b) {
  return a < b;
}
inline bool exp_lt(U128 a, U128 b) { return w::lt(a, b); }
template <class U>
inline U exp_inc(U a) {
  return a + 1;
}
inline U128 exp_inc(U128 a) { return w::add(a, U128{1, 0}); }
template <class U>
inline U exp_half(U a) {
  return a / 2;
}
inline U128 exp_half(U128 a) { return w::shr(a, 1); }
inline bool exp_odd(u64 a) { return (a & 1) != 0; }
inline bool exp_odd(U128 a) { return (a.lo & 1) != 0; }
template <class U>
inline bool exp_is_zero(U a) {
  return a == 0;
}
inline bool exp_is_zero(U128 a) { return w::is_zero(a); }

// Digits plus '.', the letter and a two-digit exponent: 14, 24 or 43 bytes.
template <class U>
inline constexpr usize EXP_BUF = 0;
template <>
inline constexpr usize EXP_BUF<u32> = U32_DECIMAL_DIGITS + 4;
template <>
inline constexpr usize EXP_BUF<u64> = U64_DECIMAL_DIGITS + 4;
template <>
inline constexpr usize EXP_BUF<U128> = U128_DECIMAL_DIGITS + 4;

template <class U>
Result exp_impl(U n, bool is_nonnegative, bool upper, Formatter* f) {
  u32 exp = exp_log10(n);
  U coef = n;
  u32 coef_prec = exp;
  usize extra = 0;
  Option<usize> precision = f->precision();
  if (precision.is_none()) {
    // Shortest form: trailing zeros of the coefficient vanish.
    U ten = exp_pow10<U>(1);
    while (coef_prec > 0) {
      U q, r;
      exp_divrem(coef, ten, &q, &r);
      if (!exp_is_zero(r)) break;
      coef = q;
      --coef_prec;
    }
  } else if (*precision >= coef_prec) {
    extra = *precision - coef_prec;
  } else {
    // Drop k digits, rounding half to even; 9.995 to two places carries into 10.0.
    u32 p = u32(*precision);
    U scale = exp_pow10<U>(coef_prec - p);
    U half = exp_half(scale);
    U floor, rest;
    exp_divrem(coef, scale, &floor, &rest);
    if (exp_lt(half, rest) || (rest == half && exp_odd(floor))) floor = exp_inc(floor);
    if (floor == exp_pow10<U>(p + 1)) {
      floor = exp_pow10<U>(p);
      ++exp;
    }
    coef = floor;
    coef_prec = p;
  }

  char digits[EXP_BUF<U>];
  char* dend = digits + sizeof digits;
  char* d = dec_digits(coef, dend);
  // coef has exactly coef_prec + 1 digits: the lead digit, then the fraction.
  char text[EXP_BUF<U>];
  usize len = 0;
  text[len++] = d[0];
  if (coef_prec > 0 || extra > 0) {
    text[len++] = '.';
    for (const char* q = d + 1; q < dend; ++q) text[len++] = *q;
  }
  usize mantissa_len = len;
  text[len++] = upper ? 'E' : 'e';
  if (exp < 10) {
    text[len++] = char('0' + exp);
  } else {
    put_pair(text + len, exp);
    len += 2;
  }

  if (extra == 0) return f->pad_integral(is_nonnegative, NO_PREFIX, Str{text, len});
  Part parts[3] = {Part::copy(Str{text, mantissa_len}), Part::zero(extra),
                   Part::copy(Str{text + mantissa_len, len - mantissa_len})};
  Str sign = !is_nonnegative ? Str::lit("-") : f->sign_plus() ? Str::lit("+") : NO_PREFIX;
  Formatted formatted{sign, Slice<const Part>{parts, 3}};
  return f->pad_formatted_parts(&formatted);
}

// ---- per-type choice of magnitude and pattern -------------------------------------------

// For each type: the magnitude type its decimal and exponent forms work on, the pattern
// type of its radix forms, and its width in bits.
template <class T>
struct Int;

template <class T, class Mag, class Pattern, unsigned Bits>
struct NativeInt {
  using M = Mag;
  using P = Pattern;
  static constexpr unsigned BITS = Bits;
  static constexpr bool SIGNED = T(-1) < T(0);
  static bool nonneg(T x) { return !SIGNED || x >= 0; }
  static M magnitude(T x) {
    using UT = ::std::make_unsigned_t<T>;
    UT u = UT(x);
    if (SIGNED && x < 0) u = UT(UT(0) - u);
    return M(u);
  }
  static P pattern(T x) { return P(::std::make_unsigned_t<T>(x)); }
};
template <>
struct Int<u8> : NativeInt<u8, u32, u32, 8> {};
template <>
struct Int<u16> : NativeInt<u16, u32, u32, 16> {};
template <>
struct Int<u32> : NativeInt<u32, u32, u32, 32> {};
template <>
struct Int<u64> : NativeInt<u64, u64, u64, 64> {};
// usize and isize are u32 and i32 on this target, and share their entries.
template <>
struct Int<i8> : NativeInt<i8, u32, u32, 8> {};
template <>
struct Int<i16> : NativeInt<i16, u32, u32, 16> {};
template <>
struct Int<i32> : NativeInt<i32, u32, u32, 32> {};
template <>
struct Int<i64> : NativeInt<i64, u64, u64, 64> {};
template <>
struct Int<U128> {
  using M = U128;
  using P = U128;
  static constexpr unsigned BITS = 128;
  static bool nonneg(U128) { return true; }
  static M magnitude(U128 x) { return x; }
  static P pattern(U128 x) { return x; }
};
template <>
struct Int<I128> {
  using M = U128;
  using P = U128;
  static constexpr unsigned BITS = 128;
  static bool nonneg(I128 x) { return !x.is_negative(); }
  static M magnitude(I128 x) { return x.is_negative() ? w::neg(x.bits()) : x.bits(); }
  static P pattern(I128 x) { return x.bits(); }
};

inline Result fmt_dec(u32 m, bool nonneg, Formatter* f) { return fmt_u32(m, nonneg, f); }
inline Result fmt_dec(u64 m, bool nonneg, Formatter* f) { return fmt_u64(m, nonneg, f); }
inline Result fmt_dec(U128 m, bool nonneg, Formatter* f) { return fmt_u128(m, nonneg, f); }
inline Result fmt_exp(u32 m, bool nonneg, bool upper, Formatter* f) {
  return exp_u32(m, nonneg, upper, f);
}
inline Result fmt_exp(u64 m, bool nonneg, bool upper, Formatter* f) {
  return exp_u64(m, nonneg, upper, f);
}
inline Result fmt_exp(U128 m, bool nonneg, bool upper, Formatter* f) {
  return exp_u128(m, nonneg, upper, f);
}

template <class T>
inline Result display(const void* v, Formatter* f) {
  T x = *static_cast<const T*>(v);
  return fmt_dec(Int<T>::magnitude(x), Int<T>::nonneg(x), f);
}
template <class T, unsigned SHIFT>
inline Result radix(const void* v, const char* table, Str prefix, Formatter* f) {
  return fmt_radix<SHIFT, Int<T>::BITS>(Int<T>::pattern(*static_cast<const T*>(v)), table, prefix,
                                        f);
}
template <class T>
inline Result exponent(const void* v, bool upper, Formatter* f) {
  T x = *static_cast<const T*>(v);
  return fmt_exp(Int<T>::magnitude(x), Int<T>::nonneg(x), upper, f);
}
template <class T>
inline Result debug(const void* v, Formatter* f) {
  if (f->debug_lower_hex()) return radix<T, 4>(v, LOWER_HEX, HEX_PREFIX, f);
  if (f->debug_upper_hex()) return radix<T, 4>(v, UPPER_HEX, HEX_PREFIX, f);
  return display<T>(v, f);
}

template <class T>
inline Str format_into(T x, char* buf) {
  char* end = buf + FORMAT_INTO_BUF;
  char* p = dec_digits(Int<T>::magnitude(x), end);
  if (!Int<T>::nonneg(x)) *--p = '-';
  return between(p, end);
}

}  // namespace

// ---- digit-buffer routines --------------------------------------------------------------

Str u8_fmt(u8 n, char* buf, usize len) { return u32_fmt(n, buf, len); }
Str u16_fmt(u16 n, char* buf, usize len) { return u32_fmt(n, buf, len); }
Str u32_fmt(u32 n, char* buf, usize len) {
  char* end = buf + len;
  return between(dec_u32(n, n == 0, end), end);
}
Str u64_fmt(u64 n, char* buf, usize len) {
  char* end = buf + len;
  return between(dec_u64(n, end), end);
}
Str usize_fmt(usize n, char* buf, usize len) { return u32_fmt(u32(n), buf, len); }

// The digits are rendered in a buffer of our own first; the caller's gets them only if
// they fit. The first digit that would not fit is the one at index len counted from the
// end, and that is the index the panic reports.
Str u128_fmt(U128 n, char* buf, usize len) {
  char own[U128_DECIMAL_DIGITS];
  char* end = own + sizeof own;
  Str digits = between(dec_u128(n, end), end);
  if (digits.len > len) core::panicking::panic_bounds_check(len, len, QUON_HERE);
  char* out = buf + len - digits.len;
  for (usize i = 0; i < digits.len; ++i) out[i] = digits.ptr[i];
  return Str{out, digits.len};
}

Str u8_format_into(u8 n, char* buf) { return format_into(n, buf); }
Str u16_format_into(u16 n, char* buf) { return format_into(n, buf); }
Str u32_format_into(u32 n, char* buf) { return format_into(n, buf); }
Str u64_format_into(u64 n, char* buf) { return format_into(n, buf); }
Str u128_format_into(U128 n, char* buf) { return format_into(n, buf); }
Str usize_format_into(usize n, char* buf) { return format_into(n, buf); }
Str i8_format_into(i8 n, char* buf) { return format_into(n, buf); }
Str i16_format_into(i16 n, char* buf) { return format_into(n, buf); }
Str i32_format_into(i32 n, char* buf) { return format_into(n, buf); }
Str i64_format_into(i64 n, char* buf) { return format_into(n, buf); }
Str i128_format_into(I128 n, char* buf) { return format_into(n, buf); }
Str isize_format_into(isize n, char* buf) { return format_into(n, buf); }

// ---- magnitudes through pad_integral ----------------------------------------------------

namespace {
// Without sign, width or alternate flag pad_integral would only write the digits, so a
// non-negative value skips it. Negative values keep its sign write.
inline bool digits_only(bool is_nonnegative, const Formatter* f) {
  return is_nonnegative &&
         (f->options.flags & (flags::SIGN_PLUS | flags::WIDTH | flags::ALTERNATE)) == 0;
}
}  // namespace

Result fmt_u32(u32 magnitude, bool is_nonnegative, Formatter* f) {
  char buf[U32_DECIMAL_DIGITS];
  char* end = buf + sizeof buf;
  Str digits = between(dec_u32(magnitude, magnitude == 0, end), end);
  if (digits_only(is_nonnegative, f)) return f->write_str(digits);
  return f->pad_integral(is_nonnegative, NO_PREFIX, digits);
}
Result fmt_u64(u64 magnitude, bool is_nonnegative, Formatter* f) {
  char buf[U64_DECIMAL_DIGITS];
  char* end = buf + sizeof buf;
  Str digits = between(dec_u64(magnitude, end), end);
  if (digits_only(is_nonnegative, f)) return f->write_str(digits);
  return f->pad_integral(is_nonnegative, NO_PREFIX, digits);
}
Result fmt_u128(U128 magnitude, bool is_nonnegative, Formatter* f) {
  char buf[U128_DECIMAL_DIGITS];
  char* end = buf + sizeof buf;
  Str digits = between(dec_u128(magnitude, end), end);
  if (digits_only(is_nonnegative, f)) return f->write_str(digits);
  return f->pad_integral(is_nonnegative, NO_PREFIX, digits);
}

Result exp_u32(u32 magnitude, bool is_nonnegative, bool upper, Formatter* f) {
  return exp_impl(magnitude, is_nonnegative, upper, f);
}
Result exp_u64(u64 magnitude, bool is_nonnegative, bool upper, Formatter* f) {
  return exp_impl(magnitude, is_nonnegative, upper, f);
}
Result exp_u128(U128 magnitude, bool is_nonnegative, bool upper, Formatter* f) {
  return exp_impl(magnitude, is_nonnegative, upper, f);
}

// ---- the formatting functions -----------------------------------------------------------

#define QUON_INT_TRAITS(name, T)                                                            \
  Result display_##name(const void* v, Formatter* f) { return display<T>(v, f); }           \
  Result debug_##name(const void* v, Formatter* f) { return debug<T>(v, f); }               \
  Result lower_hex_##name(const void* v, Formatter* f) {                                    \
    return radix<T, 4>(v, LOWER_HEX, HEX_PREFIX, f);                                        \
  }                                                                                         \
  Result upper_hex_##name(const void* v, Formatter* f) {                                    \
    return radix<T, 4>(v, UPPER_HEX, HEX_PREFIX, f);                                        \
  }                                                                                         \
  Result octal_##name(const void* v, Formatter* f) {                                        \
    return radix<T, 3>(v, OCTAL, OCTAL_PREFIX, f);                                          \
  }                                                                                         \
  Result binary_##name(const void* v, Formatter* f) {                                       \
    return radix<T, 1>(v, BINARY, BINARY_PREFIX, f);                                        \
  }                                                                                         \
  Result lower_exp_##name(const void* v, Formatter* f) { return exponent<T>(v, false, f); } \
  Result upper_exp_##name(const void* v, Formatter* f) { return exponent<T>(v, true, f); }

QUON_INT_TRAITS(u8, u8)
QUON_INT_TRAITS(u16, u16)
QUON_INT_TRAITS(u32, u32)
QUON_INT_TRAITS(u64, u64)
QUON_INT_TRAITS(u128, U128)
QUON_INT_TRAITS(usize, usize)
QUON_INT_TRAITS(i8, i8)
QUON_INT_TRAITS(i16, i16)
QUON_INT_TRAITS(i32, i32)
QUON_INT_TRAITS(i64, i64)
QUON_INT_TRAITS(i128, I128)
QUON_INT_TRAITS(isize, isize)

#undef QUON_INT_TRAITS

}  // namespace quon::core::fmt::num
