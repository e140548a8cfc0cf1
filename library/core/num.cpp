// Integer parsing, one implementation for every width: the magnitude is accumulated in an
// unsigned type wide enough for the target (64 bits up to 64-bit targets, the two-halves
// U128 for the 128-bit ones) and compared with the target's limit in the sign's direction,
// which reports overflow at exactly the step where signed accumulation would overflow.
// Leading digits that cannot overflow go in unchecked, 32 bits at a time; that is a wider
// use of the rule that short text needs no checks, and gives the same results.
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

// The value of every byte as a digit of the largest radix: '0'..'9' are 0..9, ASCII letters
// of either case 10..35, everything else INVALID. A digit is valid when below the radix,
// so up to radix 10 only '0'..'9' count.
struct DigitTable {
  u8 value[256];
};
constexpr DigitTable make_digit_table() {
  DigitTable t{};
  for (u32 c = 0; c < 256; ++c) {
    u32 v = INVALID;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
    t.value[c] = u8(v);
  }
  return t;
}
constinit const DigitTable DIGITS = make_digit_table();

inline u32 digit_value(u8 c, u32 radix) {
  u32 d = DIGITS.value[c];
  return d < radix ? d : INVALID;
}

// mag * radix + digit, or false when that exceeds limit.
inline bool checked_step(u32& mag, u32 radix, u32 digit, u32 limit) {
  u32 t;
  if (__builtin_mul_overflow(mag, radix, &t)) return false;
  if (__builtin_add_overflow(t, digit, &t)) return false;
  if (t > limit) return false;
  mag = t;
  return true;
}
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
// mag * scale + chunk, where the caller knows it cannot overflow; scale is radix^n, which
// may be 2^32 itself.
// (In 32 bits the scale is below 2^32 whenever mag is non-zero: the product stays below
// the limit.)
inline void shift_in(u32& mag, u64 scale, u32 chunk) { mag = mag * u32(scale) + chunk; }
inline void shift_in(u64& mag, u64 scale, u32 chunk) { mag = mag * scale + chunk; }
inline void shift_in(U128& mag, u64 scale, u32 chunk) {
  mag = w::add(w::mul_lo(mag, U128{scale, 0}), U128{chunk, 0});
}
inline void set_chunk(u32& mag, u32 chunk) { mag = chunk; }
inline void set_chunk(u64& mag, u32 chunk) { mag = chunk; }
inline void set_chunk(U128& mag, u32 chunk) { mag = U128{chunk, 0}; }

// The magnitude type, the limits of the magnitude for each sign, and the conversion back.
template <class T>
struct Target {
  // Targets up to 32 bits work in a word, the 64-bit ones in two.
  using M = ::std::conditional_t<(sizeof(T) <= 4), u32, u64>;
  using UT = ::std::make_unsigned_t<T>;
  static constexpr bool SIGNED = ::std::is_signed_v<T>;
  static constexpr M POS_LIMIT = M(UT(~UT(0)) >> (SIGNED ? 1 : 0));
  static constexpr M NEG_LIMIT = SIGNED ? POS_LIMIT + 1 : 0;
  static constexpr U128 POS_LIMIT_WIDE{u64(POS_LIMIT), 0};
  static T from(M mag, bool negative) { return T(negative ? UT(0) - UT(mag) : UT(mag)); }
};
template <>
struct Target<U128> {
  using M = U128;
  static constexpr bool SIGNED = false;
  static constexpr M POS_LIMIT{~0ull, ~0ull};
  static constexpr M NEG_LIMIT{0, 0};
  static constexpr U128 POS_LIMIT_WIDE = POS_LIMIT;
  static U128 from(M mag, bool) { return mag; }
};
template <>
struct Target<I128> {
  using M = U128;
  static constexpr bool SIGNED = true;
  static constexpr M POS_LIMIT{~0ull, ~0ull >> 1};
  static constexpr M NEG_LIMIT{0, 1ull << 63};
  static constexpr U128 POS_LIMIT_WIDE = POS_LIMIT;
  static I128 from(M mag, bool negative) {
    U128 b = negative ? w::neg(mag) : mag;
    return I128{b.lo, b.hi};
  }
};

// For each radix: how many digits can never exceed `limit` (radix^n - 1 <= limit). Text
// that short needs no overflow checks at all; longer text needs them only after that many
// digits, since no prefix that short can overflow either.
struct SafeDigits {
  u8 count[37];
};
constexpr SafeDigits safe_digits(U128 limit) {
  SafeDigits t{};
  for (u32 radix = 2; radix <= 36; ++radix) {
    U128 p{1, 0};  // radix^n
    u8 n = 0;
    for (;;) {
      w::Checked next = w::mul_add_small(p, radix, 0);
      if (next.overflow || w::lt(limit, w::sub(next.value, U128{1, 0}))) break;
      p = next.value;
      ++n;
    }
    t.count[radix] = n;
  }
  return t;
}
template <class T>
inline constexpr SafeDigits SAFE = safe_digits(Target<T>::POS_LIMIT_WIDE);

// Digits accumulated in a 32-bit word at a time: the largest n with radix^n - 1 <= 2^32 - 1
// digits, and radix^n for each n up to it.
struct Chunks {
  u8 len[37];
  u64 pow[37][33];
};
constexpr Chunks make_chunks() {
  Chunks c{};
  for (u32 radix = 2; radix <= 36; ++radix) {
    u64 p = 1;
    u8 n = 0;
    c.pow[radix][0] = 1;
    while (p * radix - 1 <= 0xFFFFFFFFull) {
      p *= radix;
      c.pow[radix][++n] = p;
    }
    c.len[radix] = n;
  }
  return c;
}
constinit const Chunks CHUNKS = make_chunks();

// RADIX is the radix when it is known during compilation (decimal and hexadecimal, where a
// constant multiplier becomes shifts and adds), 0 for any other.
template <class T, u32 RADIX>
[[gnu::always_inline]] inline ParseResult<T> parse_digits(const u8* src, usize len, u32 any_radix) {
  using Tg = Target<T>;
  using M = typename Tg::M;
  const u32 radix = RADIX != 0 ? RADIX : any_radix;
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

  // The common case: one word of digits that cannot overflow.
  const u8 chunk_len = CHUNKS.len[radix];
  usize safe = SAFE<T>.count[radix];
  if (len <= chunk_len && len <= safe) {
    u32 chunk = 0;
    for (usize k = 0; k < len; ++k) {
      u32 d = digit_value(src[k], radix);
      if (d == INVALID) return result::Err(ParseIntError{IntErrorKind::InvalidDigit});
      chunk = chunk * radix + d;
    }
    M mag{};
    set_chunk(mag, chunk);
    return result::Ok(Tg::from(mag, negative));
  }

  // The digits that cannot overflow, a 32-bit chunk at a time with no checks.
  usize n_fast = len < safe ? len : safe;
  M mag{};
  usize i = 0;
  while (i < n_fast) {
    usize n = n_fast - i < chunk_len ? n_fast - i : chunk_len;
    u32 chunk = 0;
    for (usize k = 0; k < n; ++k) {
      u32 d = digit_value(src[i + k], radix);
      if (d == INVALID) return result::Err(ParseIntError{IntErrorKind::InvalidDigit});
      chunk = chunk * radix + d;
    }
    if (i == 0)
      set_chunk(mag, chunk);
    else
      shift_in(mag, CHUNKS.pow[radix][n], chunk);
    i += n;
  }

  const M limit = negative ? Tg::NEG_LIMIT : Tg::POS_LIMIT;
  const IntErrorKind overflow = negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow;
  for (; i < len; ++i) {
    // The digit is judged before the overflow of the same step.
    u32 d = digit_value(src[i], radix);
    if (d == INVALID) return result::Err(ParseIntError{IntErrorKind::InvalidDigit});
    if (!checked_step(mag, radix, d, limit)) return result::Err(ParseIntError{overflow});
  }
  return result::Ok(Tg::from(mag, negative));
}

template <class T>
[[gnu::always_inline]] inline ParseResult<T> from_ascii_radix(const u8* src, usize len, u32 radix) {
  if (radix < 2 || radix > 36) from_ascii_radix_panic(radix);
  if (radix == 10) return parse_digits<T, 10>(src, len, radix);
  if (radix == 16) return parse_digits<T, 16>(src, len, radix);
  return parse_digits<T, 0>(src, len, radix);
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
