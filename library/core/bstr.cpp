/*
 * Writes bytes as a quoted string, one chunk at a time: first the chunk's valid text, character by
 * character, then its invalid bytes, which keeps the source order. The first failed write ends the
 * output, so the closing quote may be missing.
 */
#include "core/bstr.h"

#include "core/ascii.h"
#include "core/char/methods.h"
#include "core/str/lossy.h"
#include "core/str/validations.h"

namespace quon::core::bstr {

fmt::Result debug_byte_str(const void* self, fmt::Formatter* f) {
  using fmt::Result;
  auto emit = [f](const char_::EscapeIterInner& e) { return e.write_to(f); };
  if (f->write_char('"') != Result::Ok) return Result::Err;
  str::lossy::Utf8Chunks chunks(static_cast<const ByteStr*>(self)->bytes);
  while (Option<str::lossy::Utf8Chunk> c = chunks.next()) {
    const u8* p = c->valid.bytes();
    const u8* end = p + c->valid.len;
    while (p < end) {
      // The result needs no None check: p < end, and the chunk's text is valid UTF-8.
      u32 ch = *str::validations::next_code_point(&p, end);
      Result r;
      // NUL is tested first because the byte escape would give \x00.
      if (ch == 0)
        r = f->write_str("\\0"_s);
      else if (ch < 0x80)
        r = emit(ascii::escape_default(u8(ch)).inner());
      else
        r = emit(char_::methods::escape_debug_ext(ch, char_::methods::EscapeDebugExtArgs::ESCAPE_ALL).inner());
      if (r != Result::Ok) return Result::Err;
    }
    for (u8 b : c->invalid)
      if (emit(ascii::escape_default(b).inner()) != Result::Ok) return Result::Err;
  }
  return f->write_char('"');
}

}  // namespace quon::core::bstr
