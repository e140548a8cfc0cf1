#include "core/str/validations.h"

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

typedef char V16u __attribute__((vector_size(16), aligned(1)));
constexpr usize BLOCK = 16;

// Whether one of the 16 bytes at p has its high bit set.
inline bool block_has_non_ascii(const u8* p) {
  return __builtin_ia32_pmovmskb128(*reinterpret_cast<const V16u*>(p)) != 0;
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
