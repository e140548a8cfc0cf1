// The escape of one byte (`core::ascii::escape_default`): \t \r \n, a backslash before
// \ ' ", other bytes 0x20..0x7E as they are, every other byte as \x and two lower-case
// hexadecimal digits. A 256-entry table drives it: the high bit of an entry marks
// "escape", the low 7 bits hold the escape letter, 0 meaning hexadecimal.
//
//   EscapeDefault e = ascii::escape_default(0xFF);   // displays as \xff
#pragma once

#include "core/char.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::core::ascii {

inline constexpr u8 ESCAPE_BIT = 0x80;
QUON_EXPORT extern const u8 ASCII_ESCAPE_TABLE[256];

class EscapeDefault {
 public:
  explicit EscapeDefault(char_::EscapeIterInner i) : inner_(i) {}
  Option<u32> next() { return inner_.next(); }
  usize len() const { return inner_.len(); }
  const char_::EscapeIterInner& inner() const { return inner_; }

 private:
  char_::EscapeIterInner inner_;
};

QUON_EXPORT EscapeDefault escape_default(u8 b);
QUON_EXPORT fmt::Result display_escape_default(const void* e /* EscapeDefault* */, fmt::Formatter* f);

}  // namespace quon::core::ascii
