// UTF-8 validation and decoding of single characters.
//
// `run_utf8_validation` decides whether bytes are UTF-8 and, when not, where and how they
// fail: the longest valid prefix and the length of the invalid unit that follows (see
// `Utf8Error`). Overlong forms, surrogates (U+D800..U+DFFF) and values above U+10FFFF are
// rejected by the ranges allowed for the second byte. Text is checked sixteen bytes at a
// time with SSE2 (ASCII blocks by their high bits alone, others by comparing where
// continuation bytes are with where lead bytes want them); a block that fails, and the
// last bytes, go through the exact byte-by-byte rules, which report the error. ASCII never
// consults the width table.
//
// `next_code_point` / `next_code_point_reverse` decode one character of text already known
// to be valid (no checks): the string iterators and searchers step with them.
//
//   auto r = validations::run_utf8_validation(p, n);
//   if (r.is_err()) report(r.err().valid_up_to);
//   const u8* cur = s.bytes();  Option<u32> c = next_code_point(&cur, s.bytes() + s.len);
#pragma once

#include "core/export.h"
#include "core/option.h"
#include "core/result.h"
#include "core/str/error.h"
#include "core/types.h"

namespace quon::core::str::validations {

using error::Utf8Error;

// Width of the UTF-8 sequence a lead byte starts (1 to 4), 0 for a byte that never leads.
QUON_EXPORT extern const u8 UTF8_CHAR_WIDTH[256];

inline usize utf8_char_width(u8 b) { return UTF8_CHAR_WIDTH[b]; }
constexpr bool utf8_is_cont_byte(u8 b) { return (b & 0xC0) == 0x80; }

// Ok when [v, v + len) is UTF-8, else where it stops being so. Never reads past the end.
QUON_EXPORT Result<Unit, Utf8Error> run_utf8_validation(const u8* v, usize len);

// The character starting at *cursor (before end) of valid UTF-8; advances the cursor.
inline Option<u32> next_code_point(const u8** cursor, const u8* end) {
  const u8* p = *cursor;
  if (p == end) return None;
  u32 x = *p++;
  if (x >= 0x80) {
    u32 init = x & (0x7F >> 2);
    u32 y = *p++ & 0x3F;
    u32 ch = (init << 6) | y;
    if (x >= 0xE0) {
      u32 z = *p++ & 0x3F;
      u32 y_z = (y << 6) | z;
      ch = ((init & 0x0F) << 12) | y_z;
      if (x >= 0xF0) {
        u32 w = *p++ & 0x3F;
        ch = ((init & 0x07) << 18) | (y_z << 6) | w;
      }
    }
    x = ch;
  }
  *cursor = p;
  return x;
}

// The character ending at *cursor (after begin) of valid UTF-8; moves the cursor back.
inline Option<u32> next_code_point_reverse(const u8* begin, const u8** cursor) {
  const u8* p = *cursor;
  if (p == begin) return None;
  const u8* q = p - 1;
  while (utf8_is_cont_byte(*q)) --q;
  *cursor = q;
  const u8* r = q;
  return next_code_point(&r, p);
}

}  // namespace quon::core::str::validations
