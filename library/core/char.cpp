/*
 * Builds character escapes as small inline values and hands them out one character at a time or as
 * text. Each factory starts from a zeroed object and sets the fields its form needs: the character
 * itself, or a window of bytes in data_. Since next moves start_ forward, write_to on a partly
 * consumed escape writes just the rest.
 */
#include "core/char.h"

namespace quon::core::char_ {

namespace {
constexpr char LOWER_HEX[] = "0123456789abcdef";
constexpr char UPPER_HEX[] = "0123456789ABCDEF";
}  // namespace

EscapeIterInner EscapeIterInner::printable(u32 c) {
  EscapeIterInner e{};
  e.ch_ = c;
  e.is_char_ = true;
  return e;
}

EscapeIterInner EscapeIterInner::backslash(u8 c) {
  EscapeIterInner e{};
  e.data_[0] = '\\';
  e.data_[1] = c;
  e.end_ = 2;
  return e;
}

// For 0x41, clz is 25 and start is 25 / 4 - 2 = 4, so the digits fill slots 7 and 8. U+10FFFF
// gives start 0 and six digits. The | 1 keeps clz defined for zero; c must stay below 0x1000000 or
// start would wrap.
EscapeIterInner EscapeIterInner::unicode(u32 c) {
  EscapeIterInner e{};
  // Built right-aligned: one digit per nibble below the highest set one (at least one).
  u8 start = u8(__builtin_clz(c | 1) / 4 - 2);
  e.data_[9] = '}';
  u32 v = c;
  for (usize i = 8; i >= usize(start) + 3; --i) {
    e.data_[i] = u8(LOWER_HEX[v & 0xF]);
    v >>= 4;
  }
  e.data_[start] = '\\';
  e.data_[start + 1] = 'u';
  e.data_[start + 2] = '{';
  e.start_ = start;
  e.end_ = CAPACITY;
  return e;
}

EscapeIterInner EscapeIterInner::hex_byte(u8 b, bool upper) {
  const char* digits = upper ? UPPER_HEX : LOWER_HEX;
  EscapeIterInner e{};
  e.data_[0] = '\\';
  e.data_[1] = 'x';
  e.data_[2] = u8(digits[b >> 4]);
  e.data_[3] = u8(digits[b & 0xF]);
  e.end_ = 4;
  return e;
}

EscapeIterInner EscapeIterInner::ascii(u8 b) {
  EscapeIterInner e{};
  e.data_[0] = b;
  e.end_ = 1;
  return e;
}

Option<u32> EscapeIterInner::next() {
  if (is_char_) {
    // For a literal character start_ serves as the "already taken" flag.
    if (start_ != 0) return None;
    start_ = 1;
    return ch_;
  }
  if (start_ == end_) return None;
  return u32(data_[start_++]);
}

fmt::Result EscapeIterInner::write_to(fmt::Formatter* f) const {
  if (is_char_) return start_ == 0 ? f->write_char(ch_) : fmt::Result::Ok;
  return f->write_str(Str{reinterpret_cast<const char*>(data_ + start_), usize(end_ - start_)});
}

fmt::Result display_escape_unicode(const void* e, fmt::Formatter* f) {
  return static_cast<const EscapeUnicode*>(e)->inner().write_to(f);
}
fmt::Result display_escape_default(const void* e, fmt::Formatter* f) {
  return static_cast<const EscapeDefault*>(e)->inner().write_to(f);
}
fmt::Result display_escape_debug(const void* e, fmt::Formatter* f) {
  return static_cast<const EscapeDebug*>(e)->inner().write_to(f);
}

}  // namespace quon::core::char_
