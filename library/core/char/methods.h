// Methods of characters: encoding as UTF-8 and UTF-16, Unicode properties, case mapping.
//
// Sinks that accept one character at a time (the default `write_char`, `String`, the
// char Display of the formatter) all encode through here, so the byte layout has one
// definition. The input must be a Unicode scalar value (below 0x110000, not a surrogate);
// the encoder picks the length from the value and does not validate it.
//
// The checked forms write into a caller's buffer of any size and panic when it is too
// small. The module is `core::char`; `char` is a C++ keyword, so its namespace is spelled
// `char_`.
//
//   u8 buf[4];
//   usize n = core::char_::methods::encode_utf8_raw_unchecked(0xE9, buf);  // C3 A9, n == 2
//   Slice<u8> s = core::char_::methods::encode_utf8_raw(0xE9, Slice<u8>{buf, 4}, QUON_HERE);
//
// The property queries answer ASCII inline and ask the Unicode tables
// (core/unicode/unicode_data.h) for everything above it, as compiled code does:
//
//   methods::is_alphabetic(0xE9);                   // true
//   ToUppercase up = methods::to_uppercase(0xDF);   // yields 'S', 'S'
#pragma once

#include "core/char.h"
#include "core/char/case_mapping.h"
#include "core/export.h"
#include "core/option.h"
#include "core/panic/location.h"
#include "core/slice.h"
#include "core/types.h"
#include "core/unicode/unicode_data.h"

namespace quon::core::char_::methods {

inline constexpr u32 MAX_ONE_B = 0x80;
inline constexpr u32 MAX_TWO_B = 0x800;
inline constexpr u32 MAX_THREE_B = 0x10000;

// Number of UTF-8 bytes of c (1 to 4).
constexpr usize len_utf8(u32 c) {
  if (c < MAX_ONE_B) return 1;
  if (c < MAX_TWO_B) return 2;
  if (c < MAX_THREE_B) return 3;
  return 4;
}

// Writes the UTF-8 bytes of c to dst, which has room for len_utf8(c) bytes (4 always
// suffice), and returns how many were written.
QUON_EXPORT usize encode_utf8_raw_unchecked(u32 c, u8* dst);

// Number of UTF-16 units of c (1 or 2).
constexpr usize len_utf16(u32 c) { return c < MAX_THREE_B ? 1 : 2; }

// Encodes c at the start of dst and returns the encoded part. Panics at `location` with
// "encode_utf8: need N bytes to encode U+XXXX but buffer has just M" when dst is too short.
QUON_EXPORT Slice<u8> encode_utf8_raw(u32 c, Slice<u8> dst, const Location* location);
// The same for UTF-16 units (a surrogate pair above U+FFFF); its panic message starts
// "encode_utf16: need ".
QUON_EXPORT Slice<u16> encode_utf16_raw(u32 c, Slice<u16> dst, const Location* location);

// Alphabetic: ASCII letters, and the Unicode property above ASCII.
inline bool is_alphabetic(u32 c) {
  if (c < 0x80) return (c | 0x20) - 'a' < 26;
  return unicode::unicode_data::alphabetic::lookup_slow(c);
}

// Lowercase: 'a'..'z', and the Unicode property above ASCII.
inline bool is_lowercase(u32 c) {
  if (c < 0x80) return c - 'a' < 26;
  return unicode::unicode_data::lowercase::lookup(c);
}

// Uppercase: 'A'..'Z', and the Unicode property above ASCII.
inline bool is_uppercase(u32 c) {
  if (c < 0x80) return c - 'A' < 26;
  return unicode::unicode_data::uppercase::lookup(c);
}

// White_Space: ' ' and U+0009..U+000D, and the Unicode property above ASCII.
inline bool is_whitespace(u32 c) {
  if (c < 0x80) return c == ' ' || c - 0x09 < 5;
  return unicode::unicode_data::white_space::lookup(c);
}

// Numeric (general category N): '0'..'9', and Nd, Nl, No above ASCII.
inline bool is_numeric(u32 c) {
  if (c < 0x80) return c - '0' < 10;
  return unicode::unicode_data::n::lookup_slow(c);
}

inline bool is_alphanumeric(u32 c) { return is_alphabetic(c) || is_numeric(c); }

// The full case mappings, one to three characters (ß uppercases to "SS").
inline ToLowercase to_lowercase(u32 c) {
  return ToLowercase(CaseMappingIter(unicode::unicode_data::conversions::to_lower(c)));
}
inline ToUppercase to_uppercase(u32 c) {
  return ToUppercase(CaseMappingIter(unicode::unicode_data::conversions::to_upper(c)));
}

// "to_digit: invalid radix -- radix must be in the range 2 to 36 inclusive".
[[noreturn, gnu::cold]] QUON_EXPORT void to_digit_invalid_radix(const Location* location);

// The value of c as a digit of the radix (2..36; letters of either case count from 10),
// or none when it is not one.
inline Option<u32> to_digit(u32 c, u32 radix, const Location* location) {
  if (radix < 2 || radix > 36) to_digit_invalid_radix(location);
  u32 digit = c - '0';
  if (radix > 10) {
    if (digit >= 10) {
      // Folds both letter cases onto 'a'; anything below 'a' wraps to a large value.
      digit = (c | 0x20) - 'a';
      digit = digit < 26 ? digit + 10 : u32(-1);
    }
  }
  if (digit < radix) return digit;
  return None;
}

// Which characters `escape_debug_ext` escapes beyond the fixed ones (NUL, tab, CR, LF, \\).
struct EscapeDebugExtArgs {
  bool escape_grapheme_extended;
  bool escape_single_quote;
  bool escape_double_quote;
  static const EscapeDebugExtArgs ESCAPE_ALL;
};
inline constexpr EscapeDebugExtArgs EscapeDebugExtArgs::ESCAPE_ALL{true, true, true};

// \u{..} of c, lower-case digits without leading zeros.
inline EscapeUnicode escape_unicode(u32 c) { return EscapeUnicode(EscapeIterInner::unicode(c)); }
// The escape of source text: \t \r \n, backslash before \\ ' ", 0x20..0x7E as they are,
// everything else as \u{..}.
QUON_EXPORT EscapeDefault escape_default(u32 c);
// The escape of Debug output: NUL \0, \t \r \n \\, the quotes the arguments ask for,
// grapheme extenders above U+02FF when asked, non-printable characters as \u{..}.
QUON_EXPORT EscapeDebug escape_debug_ext(u32 c, EscapeDebugExtArgs args);
inline EscapeDebug escape_debug(u32 c) { return escape_debug_ext(c, EscapeDebugExtArgs::ESCAPE_ALL); }

}  // namespace quon::core::char_::methods
