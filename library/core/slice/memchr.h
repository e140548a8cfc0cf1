// Byte search in a byte slice: the first (`memchr`) or last (`memrchr`) index of a byte.
//
// Every search over bytes in the library rests on these two: character search looks for
// the last byte of a character's encoding, C-string checks look for the NUL. Short texts
// are scanned byte by byte inline; longer ones sixteen bytes per step with SSE2 (part of
// the target's baseline). Loads never touch a byte outside the text: the blocks at the two
// ends are unaligned loads that overlap the aligned middle instead of reaching past it.
//
//   Option<usize> i = core::slice::memchr::memchr(0, bytes);    // first NUL
//   Option<usize> j = core::slice::memchr::memrchr('/', bytes); // last separator
#pragma once

#include "core/export.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::core::slice::memchr {

// Below this many bytes the inline byte loop answers.
inline constexpr usize INLINE_SCAN = 8;

// Index of the first byte equal to x in text (any length).
QUON_EXPORT Option<usize> memchr_aligned(u8 x, Slice<const u8> text);

// Index of the last byte equal to x in text.
QUON_EXPORT Option<usize> memrchr(u8 x, Slice<const u8> text);

// The front end every caller uses.
inline Option<usize> memchr(u8 x, Slice<const u8> text) {
  if (text.len < INLINE_SCAN) {
    for (usize i = 0; i < text.len; ++i)
      if (text.ptr[i] == x) return i;
    return None;
  }
  return memchr_aligned(x, text);
}

namespace detail {
// The word-at-a-time searches (two aligned 32-bit words per step), used below the vector
// width; exposed so their own edges can be tested.
Option<usize> memchr_words(u8 x, Slice<const u8> text);
Option<usize> memrchr_words(u8 x, Slice<const u8> text);
}  // namespace detail

}  // namespace quon::core::slice::memchr
