/*
 * Converts between integers, text and characters by range checks and one UTF-8 decoding step, and
 * displays the failures as fixed padded texts.
 */
#include "core/char/convert.h"

#include "core/str/validations.h"

namespace quon::core::char_::convert {

Result<u32, CharTryFromError> from_u32(u32 i) {
  if (i > 0x10FFFF || (i >= 0xD800 && i <= 0xDFFF)) return Err(CharTryFromError{});
  return Ok(i);
}

Result<u8, TryFromCharError> to_u8(u32 c) {
  // The code point value itself is kept, not its UTF-8 bytes: U+00E9 becomes 0xE9.
  if (c > 0xFF) return Err(TryFromCharError{});
  return Ok(u8(c));
}

Result<u32, ParseCharError> from_str(Str s) {
  const u8* p = s.bytes();
  const u8* end = p + s.len;
  // Decoding moves p past the first character, so bytes left over mean a second one: "ab" stops
  // one byte before end, while a lone two-byte character reaches it.
  Option<u32> c = str::validations::next_code_point(&p, end);
  if (c.is_none()) return Err(ParseCharError{ParseCharError::Kind::EmptyString});
  if (p != end) return Err(ParseCharError{ParseCharError::Kind::TooManyChars});
  return Ok(*c);
}

fmt::Result display_char_try_from_error(const void*, fmt::Formatter* f) {
  return f->pad("converted integer out of range for `char`"_s);
}

fmt::Result display_try_from_char_error(const void*, fmt::Formatter* f) {
  return f->pad("unicode code point out of range"_s);
}

fmt::Result display_parse_char_error(const void* e, fmt::Formatter* f) {
  if (static_cast<const ParseCharError*>(e)->kind == ParseCharError::Kind::EmptyString)
    return f->pad("cannot parse char from empty string"_s);
  return f->pad("too many characters in string"_s);
}

}  // namespace quon::core::char_::convert
