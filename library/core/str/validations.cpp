#include "core/str/validations.h"

#include "core/simd/sse2.h"

namespace quon::core::str::validations {

// clang-format off
constinit const u8 UTF8_CHAR_WIDTH[256] = {
    // 0x00..0x7F: ASCII
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
    // 0x80..0xBF: continuation bytes; 0xC0, 0xC1: only overlong forms
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
    0,0,2,2,2,2,2,2,2,2,2,2,2,2,2,2, 2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,
    // 0xE0..0xEF, 0xF0..0xF4; 0xF5..0xFF would lead beyond U+10FFFF
    3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3, 4,4,4,4,4,0,0,0,0,0,0,0,0,0,0,0,
};
// clang-format on

namespace {

using simd::sse2::load;
using simd::sse2::movemask;
using simd::sse2::splat;
using simd::sse2::V16;
constexpr usize BLOCK = simd::sse2::LANES;

// Whether one of the 16 bytes at p has its high bit set.
inline bool block_has_non_ascii(const u8* p) { return movemask(load(p)) != 0; }

// Whether the 16 bytes at p, together with the 3 bytes before them, hold no error: every
// byte after a lead byte of width w (up to w - 1 of them) is a continuation byte and no
// other byte is, no lead byte is C0, C1 or above F4, and the second bytes after E0, ED, F0
// and F4 lie in their narrower ranges. Bytes compare as signed values (SSE2 has no unsigned
// byte comparison): 0x80..0xBF are -128..-65, 0xC0 is -64, 0xE0 -32, 0xF0 -16.
inline bool block_is_valid(const u8* p) {
  const V16 b = load(p), b1 = load(p - 1), b2 = load(p - 2), b3 = load(p - 3);
  const V16 zero = splat(0);
  V16 cont = b < splat(-64);
  V16 required = ((b1 > splat(-65)) & (b1 < zero)) | ((b2 > splat(-33)) & (b2 < zero)) |
                 ((b3 > splat(-17)) & (b3 < zero));
  V16 bad_lead = (b == splat(-64)) | (b == splat(-63)) | ((b > splat(-12)) & (b < zero));
  V16 bad_second = ((b1 == splat(-32)) & (b < splat(-96))) |    // E0: overlong below A0
                   ((b1 == splat(-19)) & (b > splat(-97))) |    // ED: surrogates from A0
                   ((b1 == splat(-16)) & (b < splat(-112))) |   // F0: overlong below 90
                   ((b1 == splat(-12)) & (b > splat(-113)));    // F4: above U+10FFFF from 90
  return movemask((cont ^ required) | bad_lead | bad_second) == 0;
}

// From index (a character boundary at least 3 bytes in), skips the 16-byte blocks that
// are valid and returns a character boundary from which the exact check goes on: before
// the first block that is not valid (or the end of the blocks), backed up to the start of
// a character that may reach past it. The bytes before index are valid.
inline usize skip_valid_blocks(const u8* v, usize len, usize index) {
  usize i = index;
  while (len - i >= BLOCK) {
    if (!block_has_non_ascii(v + i)) {
      // All ASCII: valid unless a lead byte just before wants continuation bytes here.
      if (v[i - 1] >= 0xC0 || v[i - 2] >= 0xE0 || v[i - 3] >= 0xF0) break;
    } else if (!block_is_valid(v + i)) {
      break;
    }
    i += BLOCK;
  }
  // The last character before i may still want bytes from i on: resume at its lead byte.
  usize j = i;
  while (j > index && utf8_is_cont_byte(v[j - 1])) --j;
  if (j > index && v[j - 1] >= 0xC0) return j - 1;
  return i;
}

// The second byte of a sequence led by `first` (width 3 or 4) must lie in [lo, hi].
inline bool second_byte_ok(u8 first, u8 b) {
  switch (first) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

[[gnu::noinline]] Result<Unit, Utf8Error> invalid(usize valid_up_to, u8 error_len) {
  return Err(Utf8Error{valid_up_to, Option<u8>(error_len)});
}
[[gnu::noinline]] Result<Unit, Utf8Error> incomplete(usize valid_up_to) {
  return Err(Utf8Error{valid_up_to, None});
}

}  // namespace

Result<Unit, Utf8Error> run_utf8_validation(const u8* v, usize len) {
  usize index = 0;
  while (index < len) {
    if (index >= 3 && len - index >= BLOCK) {
      usize next = skip_valid_blocks(v, len, index);
      if (next != index) {
        index = next;
        continue;
      }
    }
    u8 first = v[index];
    if (first < 0x80) {
      // `len - index >= BLOCK`, never `index < len - 15`: no wrap for short inputs.
      while (len - index >= BLOCK && !block_has_non_ascii(v + index)) index += BLOCK;
      while (index < len && v[index] < 0x80) ++index;
      continue;
    }
    usize old = index;
    usize w = UTF8_CHAR_WIDTH[first];
    if (w == 0) return invalid(old, 1);
    if (len - index < w) {
      // Truncated: the bytes present must still be a valid beginning.
      if (len - index >= 2) {
        u8 b = v[index + 1];
        if (w == 2 ? !utf8_is_cont_byte(b) : !second_byte_ok(first, b)) return invalid(old, 1);
      }
      if (len - index >= 3 && !utf8_is_cont_byte(v[index + 2])) return invalid(old, 2);
      return incomplete(old);
    }
    u8 second = v[index + 1];
    if (w == 2) {
      if (!utf8_is_cont_byte(second)) return invalid(old, 1);
    } else {
      if (!second_byte_ok(first, second)) return invalid(old, 1);
      if (!utf8_is_cont_byte(v[index + 2])) return invalid(old, 2);
      if (w == 4 && !utf8_is_cont_byte(v[index + 3])) return invalid(old, 3);
    }
    index += w;
  }
  return Ok();
}

}  // namespace quon::core::str::validations
