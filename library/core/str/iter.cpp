/*
 * Decodes a string one character at a time and writes each character's escape straight to the
 * formatter. The three display functions share one loop and differ only in the escape they pass
 * in; the loop stops at the first write error.
 */
#include "core/str/iter.h"

#include "core/char/methods.h"
#include "core/str/validations.h"

namespace quon::core::str::iter {

namespace {

template <class Escape>
fmt::Result escape_each(Str s, fmt::Formatter* f, Escape escape) {
  const u8* p = s.bytes();
  const u8* end = p + s.len;
  bool first = true;
  while (p < end) {
    // The loop condition guarantees a byte to decode, so the Option is dereferenced without a
    // test; the call advances p, which is what ends the loop.
    u32 c = *validations::next_code_point(&p, end);
    if (escape(c, first).inner().write_to(f) != fmt::Result::Ok) return fmt::Result::Err;
    first = false;
  }
  return fmt::Result::Ok;
}

}  // namespace

fmt::Result display_escape_debug(const void* e, fmt::Formatter* f) {
  return escape_each(static_cast<const EscapeDebug*>(e)->text, f, [](u32 c, bool first) {
    return char_::methods::escape_debug_ext(c, char_::methods::EscapeDebugExtArgs{first, true, true});
  });
}

fmt::Result display_escape_default(const void* e, fmt::Formatter* f) {
  return escape_each(static_cast<const EscapeDefault*>(e)->text, f,
                     [](u32 c, bool) { return char_::methods::escape_default(c); });
}

fmt::Result display_escape_unicode(const void* e, fmt::Formatter* f) {
  return escape_each(static_cast<const EscapeUnicode*>(e)->text, f,
                     [](u32 c, bool) { return char_::methods::escape_unicode(c); });
}

}  // namespace quon::core::str::iter
