// The escapes of a character: `EscapeUnicode` (\u{..}), `EscapeDefault` (the escape of
// source text) and `EscapeDebug` (the escape Debug output uses), all over one
// representation: either the character itself, or up to 10 ASCII bytes of an escape held
// inline. They iterate characters from the front and display as their text (no padding).
//
// The module is `core::char`; `char` is a C++ keyword, so the namespace is `char_`.
//
//   EscapeDebug e = methods::escape_debug_ext(0x0A, EscapeDebugExtArgs::ESCAPE_ALL);  // "\\n"
//   while (Option<u32> c = e.next()) push(*c);
#pragma once

#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::core::char_ {

class EscapeIterInner {
 public:
  static constexpr usize CAPACITY = 10;

  // The character as it is.
  static EscapeIterInner printable(u32 c);
  // Backslash and one ASCII character (\n, \\, \').
  static EscapeIterInner backslash(u8 c);
  // \u{...} with lower-case digits, no leading zeros.
  QUON_EXPORT static EscapeIterInner unicode(u32 c);
  // \x and two hexadecimal digits.
  static EscapeIterInner hex_byte(u8 b, bool upper);
  // One ASCII byte as it is (a byte escape that escapes nothing).
  static EscapeIterInner ascii(u8 b);

  QUON_EXPORT Option<u32> next();
  // Characters not yet taken.
  usize len() const { return is_char_ ? (start_ == 0 ? 1 : 0) : usize(end_ - start_); }
  bool is_literal_char() const { return is_char_; }
  // The text not yet taken (escape bytes only; a literal character writes with write_char).
  fmt::Result write_to(fmt::Formatter* f) const;

 private:
  u8 data_[CAPACITY];
  u8 start_;
  u8 end_;
  u32 ch_;
  bool is_char_;
};
static_assert(sizeof(EscapeIterInner) == 20 && ::std::is_trivially_copyable_v<EscapeIterInner>);

class EscapeUnicode {
 public:
  explicit EscapeUnicode(EscapeIterInner i) : inner_(i) {}
  Option<u32> next() { return inner_.next(); }
  usize len() const { return inner_.len(); }
  const EscapeIterInner& inner() const { return inner_; }

 private:
  EscapeIterInner inner_;
};

class EscapeDefault {
 public:
  explicit EscapeDefault(EscapeIterInner i) : inner_(i) {}
  Option<u32> next() { return inner_.next(); }
  usize len() const { return inner_.len(); }
  const EscapeIterInner& inner() const { return inner_; }

 private:
  EscapeIterInner inner_;
};

class EscapeDebug {
 public:
  explicit EscapeDebug(EscapeIterInner i) : inner_(i) {}
  Option<u32> next() { return inner_.next(); }
  usize len() const { return inner_.len(); }
  const EscapeIterInner& inner() const { return inner_; }

 private:
  EscapeIterInner inner_;
};

QUON_EXPORT fmt::Result display_escape_unicode(const void* e /* EscapeUnicode* */, fmt::Formatter* f);
QUON_EXPORT fmt::Result display_escape_default(const void* e /* EscapeDefault* */, fmt::Formatter* f);
QUON_EXPORT fmt::Result display_escape_debug(const void* e /* EscapeDebug* */, fmt::Formatter* f);

}  // namespace quon::core::char_
