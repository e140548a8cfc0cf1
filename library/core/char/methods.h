// Encoding of Unicode scalar values as UTF-8.
//
// Sinks that accept one character at a time (the default `write_char`, `String`, the
// char Display of the formatter) all encode through here, so the byte layout has one
// definition. The input must be a Unicode scalar value (below 0x110000, not a surrogate);
// the encoder picks the length from the value and does not validate it.
//
// The module is `core::char`; `char` is a C++ keyword, so its namespace is spelled `char_`.
//
//   u8 buf[4];
//   usize n = core::char_::methods::encode_utf8_raw_unchecked(0xE9, buf);  // C3 A9, n == 2
#pragma once

#include "core/types.h"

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
usize encode_utf8_raw_unchecked(u32 c, u8* dst);

}  // namespace quon::core::char_::methods
