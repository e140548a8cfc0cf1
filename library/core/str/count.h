// Counting the characters (Unicode scalar values) of valid UTF-8 text.
//
// A character is counted at its first byte: the count is the number of bytes that are not
// continuation bytes (0x80..0xBF). Short texts are counted byte by byte; from 16 bytes on
// `do_count_chars` reads aligned 32-bit words and counts four bytes per step. Both give
// the same answer on every input (also on invalid UTF-8, where it is still "bytes that are
// not continuation bytes").
//
//   usize n = core::str::count::count_chars("héllo"_s);  // 5
#pragma once

#include "core/export.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::str::count {

// Below this many bytes the byte loop is faster than setting up the word loop.
inline constexpr usize SMALL_TEXT = 16;

// The byte loop: non-continuation bytes of [bytes, bytes + len).
usize char_count_general_case(const u8* bytes, usize len);

// The word-at-a-time counter (falls back to the byte loop where words do not pay).
QUON_EXPORT usize do_count_chars(Str s);

// The counter every caller uses: the byte loop inline for short texts.
inline usize count_chars(Str s) {
  if (s.len < SMALL_TEXT) {
    usize n = 0;
    for (usize i = 0; i < s.len; ++i) n += (i8(s.ptr[i]) >= -0x40);
    return n;
  }
  return do_count_chars(s);
}

}  // namespace quon::core::str::count
