#include "core/char/methods.h"

#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "core/unicode/printable.h"

namespace quon::core::char_::methods {

namespace {

using core::fmt::format_args::Literal;

constexpr Literal UTF8_TOO_SMALL{
    "encode_utf8: need {} bytes to encode U+{:04X} but buffer has just {}"};
constexpr Literal UTF16_TOO_SMALL{
    "encode_utf16: need {} bytes to encode U+{:04X} but buffer has just {}"};

// The message is a template parameter, so each encoder has its own instance. The record holds the
// addresses of the three parameters, which stay valid because this function does not return.
template <Literal MESSAGE>
[[noreturn, gnu::cold, gnu::noinline]] void buffer_too_small(usize need, u32 c, usize has,
                                                             const Location* location) {
  using core::fmt::format_args::arg;
  core::fmt::format_args::Args<MESSAGE> m{arg(&need, &core::fmt::num::display_usize),
                                          arg(&c, &core::fmt::num::upper_hex_u32),
                                          arg(&has, &core::fmt::num::display_usize)};
  core::panicking::panic_fmt(m.get(), location);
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
  // U+20AC gives E2 (0x20AC >> 12 is 2), 82 (the middle six bits are 0x02) and AC (the low six
  // bits are 0x2C).
  if (c < MAX_THREE_B) {
    dst[0] = u8(0xE0 | (c >> 12));
    dst[1] = u8(0x80 | ((c >> 6) & 0x3F));
    dst[2] = u8(0x80 | (c & 0x3F));
    return 3;
  }
  // The 0x07 mask keeps the lead byte within F0..F7. U+1F600 gives F0 9F 98 80.
  dst[0] = u8(0xF0 | ((c >> 18) & 0x07));
  dst[1] = u8(0x80 | ((c >> 12) & 0x3F));
  dst[2] = u8(0x80 | ((c >> 6) & 0x3F));
  dst[3] = u8(0x80 | (c & 0x3F));
  return 4;
}

Slice<u8> encode_utf8_raw(u32 c, Slice<u8> dst, const Location* location) {
  usize need = len_utf8(c);
  if (dst.len < need) buffer_too_small<UTF8_TOO_SMALL>(need, c, dst.len, location);
  encode_utf8_raw_unchecked(c, dst.ptr);
  return Slice<u8>{dst.ptr, need};
}

Slice<u16> encode_utf16_raw(u32 c, Slice<u16> dst, const Location* location) {
  usize need = len_utf16(c);
  if (dst.len < need) buffer_too_small<UTF16_TOO_SMALL>(need, c, dst.len, location);
  if (need == 1) {
    dst.ptr[0] = u16(c);
  } else {
    // The subtraction leaves 20 bits, ten for each surrogate. U+1F600 gives v = 0xF600, then
    // 0xD800 | 0x3D = D83D and 0xDC00 | 0x200 = DE00.
    u32 v = c - 0x10000;
    dst.ptr[0] = u16(0xD800 | (v >> 10));
    dst.ptr[1] = u16(0xDC00 | (v & 0x3FF));
  }
  return Slice<u16>{dst.ptr, need};
}

void to_digit_invalid_radix(const Location* location) {
  core::panicking::panic("to_digit: invalid radix -- radix must be in the range 2 to 36 inclusive"_s,
                         location);
}

EscapeDefault escape_default(u32 c) {
  switch (c) {
    case '\t': return EscapeDefault(EscapeIterInner::backslash('t'));
    case '\r': return EscapeDefault(EscapeIterInner::backslash('r'));
    case '\n': return EscapeDefault(EscapeIterInner::backslash('n'));
    case '\\':
    case '\'':
    case '"': return EscapeDefault(EscapeIterInner::backslash(u8(c)));
    default:
      // The cases above have already taken the quotes and the backslash, which also lie in this
      // range.
      if (c >= 0x20 && c <= 0x7E) return EscapeDefault(EscapeIterInner::printable(c));
      return EscapeDefault(EscapeIterInner::unicode(c));
  }
}

EscapeDebug escape_debug_ext(u32 c, EscapeDebugExtArgs args) {
  switch (c) {
    case 0: return EscapeDebug(EscapeIterInner::backslash('0'));
    case '\t': return EscapeDebug(EscapeIterInner::backslash('t'));
    case '\r': return EscapeDebug(EscapeIterInner::backslash('r'));
    case '\n': return EscapeDebug(EscapeIterInner::backslash('n'));
    case '\\': return EscapeDebug(EscapeIterInner::backslash('\\'));
    case '"':
      if (args.escape_double_quote) return EscapeDebug(EscapeIterInner::backslash('"'));
      // An unescaped quote goes on to the printable test below; it is under 0x300, so the grapheme
      // test does not apply.
      break;
    case '\'':
      if (args.escape_single_quote) return EscapeDebug(EscapeIterInner::backslash('\''));
      break;
    default:
      break;
  }
  // Comes before the printable test, so an extender is escaped even if that test would accept it.
  // The comparison spares lower characters the table lookup.
  if (args.escape_grapheme_extended && c > 0x2FF &&
      unicode::unicode_data::grapheme_extend::lookup_slow(c))
    return EscapeDebug(EscapeIterInner::unicode(c));
  if (unicode::printable::is_printable(c)) return EscapeDebug(EscapeIterInner::printable(c));
  return EscapeDebug(EscapeIterInner::unicode(c));
}

}  // namespace quon::core::char_::methods
