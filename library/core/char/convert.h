// Conversions between characters, integers and text, and their errors: a character from
// a u32 (`from_u32`: not a surrogate, at most U+10FFFF), a character from a string of
// exactly one character (`from_str`), a character to a u8 (`to_u8`: at most U+00FF).
// Every error displays a fixed text, padded.
//
//   Result<u32, CharTryFromError> c = convert::from_u32(0xD800);   // error
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::char_::convert {

struct CharTryFromError {};
struct TryFromCharError {};
struct ParseCharError {
  enum class Kind : u8 { EmptyString, TooManyChars };
  Kind kind;
};

QUON_EXPORT Result<u32, CharTryFromError> from_u32(u32 i);
QUON_EXPORT Result<u8, TryFromCharError> to_u8(u32 c);
QUON_EXPORT Result<u32, ParseCharError> from_str(Str s);

// "converted integer out of range for `char`".
QUON_EXPORT fmt::Result display_char_try_from_error(const void* e, fmt::Formatter* f);
// "unicode code point out of range".
QUON_EXPORT fmt::Result display_try_from_char_error(const void* e, fmt::Formatter* f);
// "cannot parse char from empty string" / "too many characters in string".
QUON_EXPORT fmt::Result display_parse_char_error(const void* e, fmt::Formatter* f);

}  // namespace quon::core::char_::convert
