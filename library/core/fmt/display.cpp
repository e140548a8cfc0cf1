// Display (and the one Debug) of the types the formatting core knows itself.
#include "core/char/methods.h"
#include "core/fmt/formatter.h"

namespace quon::core::fmt {

namespace {
constexpr Str ERROR_DISPLAY = Str::lit("an error occurred when formatting an argument");
constexpr Str ERROR_DEBUG = Str::lit("Error");
constexpr Str TRUE_TEXT = Str::lit("true");
constexpr Str FALSE_TEXT = Str::lit("false");
}  // namespace

Result display_str(const void* s, Formatter* f) { return f->pad(*static_cast<const Str*>(s)); }

Result display_char(const void* c, Formatter* f) {
  u32 ch = *static_cast<const u32*>(c);
  if ((f->options.flags & (flags::WIDTH | flags::PRECISION)) == 0) return f->write_char(ch);
  // With width or precision the character is a one-character text (precision 0 drops it).
  u8 buf[4];
  usize n = char_::methods::encode_utf8_raw_unchecked(ch, buf);
  return f->pad(Str{reinterpret_cast<const char*>(buf), n});
}

Result display_bool(const void* b, Formatter* f) {
  return f->pad(*static_cast<const bool*>(b) ? TRUE_TEXT : FALSE_TEXT);
}

Result debug_bool(const void* b, Formatter* f) { return display_bool(b, f); }

Result debug_unit(const void*, Formatter* f) { return f->pad(Str::lit("()")); }

Result display_error(const void*, Formatter* f) { return f->pad(ERROR_DISPLAY); }

Result debug_error(const void*, Formatter* f) { return f->write_str(ERROR_DEBUG); }

// Nested records use their own options; the outer placeholder's are ignored.
Result display_arguments(const void* a, Formatter* f) {
  return write(f->out, static_cast<const Arguments*>(a));
}

Result debug_arguments(const void* a, Formatter* f) { return display_arguments(a, f); }

}  // namespace quon::core::fmt
