#include "core/char/methods.h"

namespace quon::core::char_::methods {

usize encode_utf8_raw_unchecked(u32 c, u8* dst) {
  if (c < MAX_ONE_B) {
    dst[0] = u8(c);
    return 1;
  }
  if (c < MAX_TWO_B) {
    dst[0] = u8(0xC0 | (c >> 6));
    dst[1] = u8(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < MAX_THREE_B) {
    dst[0] = u8(0xE0 | (c >> 12));
    dst[1] = u8(0x80 | ((c >> 6) & 0x3F));
    dst[2] = u8(0x80 | (c & 0x3F));
    return 3;
  }
  dst[0] = u8(0xF0 | ((c >> 18) & 0x07));
  dst[1] = u8(0x80 | ((c >> 12) & 0x3F));
  dst[2] = u8(0x80 | ((c >> 6) & 0x3F));
  dst[3] = u8(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace quon::core::char_::methods
