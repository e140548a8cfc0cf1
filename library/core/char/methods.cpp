#include "core/char/methods.h"

#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/panicking.h"

namespace quon::core::char_::methods {

namespace {

constexpr Str UTF8_NEED = Str::lit("encode_utf8: need ");
constexpr Str UTF16_NEED = Str::lit("encode_utf16: need ");
constexpr Str TO_ENCODE = Str::lit(" bytes to encode U+");
constexpr Str BUFFER_HAS = Str::lit(" but buffer has just ");

// "{}{N} bytes to encode U+{c:04X} but buffer has just {M}"
[[noreturn, gnu::cold, gnu::noinline]] void buffer_too_small(Str need_text, usize need, u32 c,
                                                             usize has,
                                                             const Location* location) {
  using namespace core::fmt;
  const Str pieces[] = {need_text, TO_ENCODE, BUFFER_HAS};
  const FormatArgument args[] = {FormatArgument::from_value(&need, &num::display_usize),
                                 FormatArgument::from_value(&c, &num::upper_hex_u32),
                                 FormatArgument::from_value(&has, &num::display_usize)};
  constexpr CountSpec none{CountTag::Implied, 0, 0};
  constexpr u32 ALIGN_NONE = 3u << flags::ALIGN_SHIFT;
  const ArgumentSpec specs[] = {
      ArgumentSpec{none, none, 0, flags::DEFAULT},
      ArgumentSpec{none, CountSpec{CountTag::Is, 4, 0}, 1,
                   flags::ALWAYS_SET | ALIGN_NONE | flags::SIGN_AWARE_ZERO_PAD | flags::WIDTH |
                       ' '},
      ArgumentSpec{none, none, 2, flags::DEFAULT},
  };
  Arguments message = Arguments::new_v1_formatted(pieces, args, specs);
  core::panicking::panic_fmt(&message, location);
}

}  // namespace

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

Slice<u8> encode_utf8_raw(u32 c, Slice<u8> dst, const Location* location) {
  usize need = len_utf8(c);
  if (dst.len < need) buffer_too_small(UTF8_NEED, need, c, dst.len, location);
  encode_utf8_raw_unchecked(c, dst.ptr);
  return Slice<u8>{dst.ptr, need};
}

Slice<u16> encode_utf16_raw(u32 c, Slice<u16> dst, const Location* location) {
  usize need = len_utf16(c);
  if (dst.len < need) buffer_too_small(UTF16_NEED, need, c, dst.len, location);
  if (need == 1) {
    dst.ptr[0] = u16(c);
  } else {
    u32 v = c - 0x10000;
    dst.ptr[0] = u16(0xD800 | (v >> 10));
    dst.ptr[1] = u16(0xDC00 | (v & 0x3FF));
  }
  return Slice<u16>{dst.ptr, need};
}

}  // namespace quon::core::char_::methods
