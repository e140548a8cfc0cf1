// Integer parsing, one implementation for every width: the magnitude is accumulated in an
// unsigned type wide enough for the target (64 bits up to 64-bit targets, the two-halves
// U128 for the 128-bit ones) and compared with the target's limit in the sign's direction,
// which reports overflow at exactly the step where signed accumulation would overflow.
#include "core/num.h"

#include <type_traits>

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/internal/u128.h"
#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::core::num {

namespace {

namespace w = ::quon::core::internal::u128;

constexpr u32 INVALID = 0xFF;

// The value of one digit byte in the radix, or INVALID. Up to radix 10 only '0'..'9'
// count; above it ASCII letters of either case continue from 10.
inline u32 digit_value(u8 c, u32 radix) {
  u32 d = u32(c) - '0';
  if (radix > 10 && d >= 10) {
    u32 letter = (u32(c) | 0x20) - 'a';
    d = letter < 26 ? letter + 10 : INVALID;
  }
  return d < radix ? d : INVALID;
}

// mag * radix + digit, or false when that exceeds limit.
inline bool checked_step(u64& mag, u32 radix, u32 digit, u64 limit) {
  u64 t;
  if (__builtin_mul_overflow(mag, u64(radix), &t)) return false;
  if (__builtin_add_overflow(t, u64(digit), &t)) return false;
  if (t > limit) return false;
  mag = t;
  return true;
}
inline bool checked_step(U128& mag, u32 radix, u32 digit, U128 limit) {
  w::Checked c = w::mul_add_small(mag, radix, digit);
  if (c.overflow || w::lt(limit, c.value)) return false;
  mag = c.value;
  return true;
}
inline void unchecked_step(u64& mag, u32 radix, u32 digit) { mag = mag * radix + digit; }
inline void unchecked_step(U128& mag, u32 radix, u32 digit) {
  mag = w::mul_add_small(mag, radix, digit).value;
}

// The magnitude type, the limits of the magnitude for each sign, and the conversion back.
template <class T>
struct Target {
  using M = u64;
  using UT = ::std::make_unsigned_t<T>;
  static constexpr bool SIGNED = ::std::is_signed_v<T>;
  static constexpr usize BYTES = sizeof(T);
  static constexpr M POS_LIMIT = M(UT(~UT(0)) >> (SIGNED ? 1 : 0));
  static constexpr M NEG_LIMIT = SIGNED ? POS_LIMIT + 1 : 0;
  static T from(M mag, bool negative) { return T(negative ? UT(0) - UT(mag) : UT(mag)); }
};
template <>
struct Target<U128> {
  using M = U128;
  static constexpr bool SIGNED = false;
  static constexpr usize BYTES = 16;
  static constexpr M POS_LIMIT{~0ull, ~0ull};
  static constexpr M NEG_LIMIT{0, 0};
  static U128 from(M mag, bool) { return mag; }
};
template <>
struct Target<I128> {
  using M = U128;
  static constexpr bool SIGNED = true;
  static constexpr usize BYTES = 16;
  static constexpr M POS_LIMIT{~0ull, ~0ull >> 1};
  static constexpr M NEG_LIMIT{0, 1ull << 63};
  static I128 from(M mag, bool negative) {
    U128 b = negative ? w::neg(mag) : mag;
    return I128{b.lo, b.hi};
  }
};

template <class T>
ParseResult<T> from_ascii_radix(const u8* src, usize len, u32 radix) {
  using Tg = Target<T>;
  using M = typename Tg::M;
  if (radix < 2 || radix > 36) from_ascii_radix_panic(radix);
  if (len == 0) return result::Err(ParseIntError{IntErrorKind::Empty});

  bool negative = false;
  if (src[0] == '+' || src[0] == '-') {
    if (len == 1) return result::Err(ParseIntError{IntErrorKind::InvalidDigit});
    // An unsigned target keeps the '-', which then fails as a digit.
    if (src[0] == '+' || Tg::SIGNED) {
      negative = src[0] == '-';
      ++src;
      --len;
    }
  }

  M mag{};
  // Few enough digits that no value of that length can overflow: no checks at all.
  if (radix <= 16 && len <= 2 * Tg::BYTES - (Tg::SIGNED ? 1 : 0)) {
    for (usize i = 0; i < len; ++i) {
      u32 d = digit_value(src[i], radix);
      if (d == INVALID) return result::Err(ParseIntError{IntErrorKind::InvalidDigit});
      unchecked_step(mag, radix, d);
    }
    return result::Ok(Tg::from(mag, negative));
  }

  const M limit = negative ? Tg::NEG_LIMIT : Tg::POS_LIMIT;
  const IntErrorKind overflow = negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow;
  for (usize i = 0; i < len; ++i) {
    // The digit is judged before the overflow of the same step.
    u32 d = digit_value(src[i], radix);
    if (d == INVALID) return result::Err(ParseIntError{IntErrorKind::InvalidDigit});
    if (!checked_step(mag, radix, d, limit)) return result::Err(ParseIntError{overflow});
  }
  return result::Ok(Tg::from(mag, negative));
}

}  // namespace

void from_ascii_radix_panic(u32 radix) {
  using core::fmt::format_args::arg;
  core::fmt::format_args::Args<"from_ascii_radix: radix must lie in the range `[2, 36]` - found {}">
      m{arg(&radix, core::fmt::num::display_u32)};
  panicking::panic_fmt(m.get(), QUON_HERE);
}

#define QUON_FROM_ASCII_RADIX(name, T)                                          \
  ParseResult<T> name##_from_ascii_radix(const u8* src, usize len, u32 radix) { \
    return from_ascii_radix<T>(src, len, radix);                                \
  }
QUON_FROM_ASCII_RADIX(u8, u8)
QUON_FROM_ASCII_RADIX(u16, u16)
QUON_FROM_ASCII_RADIX(u32, u32)
QUON_FROM_ASCII_RADIX(u64, u64)
QUON_FROM_ASCII_RADIX(u128, U128)
QUON_FROM_ASCII_RADIX(i8, i8)
QUON_FROM_ASCII_RADIX(i16, i16)
QUON_FROM_ASCII_RADIX(i32, i32)
QUON_FROM_ASCII_RADIX(i64, i64)
QUON_FROM_ASCII_RADIX(i128, I128)
#undef QUON_FROM_ASCII_RADIX

// The pointer-sized types are the 32-bit ones here.
ParseResult<usize> usize_from_ascii_radix(const u8* src, usize len, u32 radix) {
  return from_ascii_radix<u32>(src, len, radix);
}
ParseResult<isize> isize_from_ascii_radix(const u8* src, usize len, u32 radix) {
  return from_ascii_radix<i32>(src, len, radix);
}

}  // namespace quon::core::num
