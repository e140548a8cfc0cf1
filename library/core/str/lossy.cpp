/*
 * Splits bytes into valid text plus the invalid bytes that stopped it, and prints them as a quoted
 * string. Each call to next scans from the stored slice and shortens it, so the chunks come out in
 * order and together cover the input. The debug writer drains its own Utf8Chunks, which leaves the
 * iterator being shown where it was.
 */
#include "core/str/lossy.h"

#include "core/char/methods.h"
#include "core/fmt/builders.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/str/validations.h"

namespace quon::core::str::lossy {

Option<Utf8Chunk> Utf8Chunks::next() {
  if (source_.len == 0) return None;
  const u8* src = source_.ptr;
  usize n = source_.len;
  // A byte past the end reads as 0, which is never a continuation byte.
  auto at = [&](usize k) -> u8 { return k < n ? src[k] : 0; };
  // i counts bytes consumed, while valid_up_to moves only after a whole character passes, so at a
  // break the bytes between them form the invalid unit. For 61 E2 82 41 the scan stops with
  // valid_up_to 1 and i 3: the valid part is "a", the invalid part is E2 82, and 41 starts the
  // next chunk.
  usize i = 0, valid_up_to = 0;
  while (i < n) {
    u8 byte = src[i++];
    if (byte >= 0x80) {
      usize w = validations::UTF8_CHAR_WIDTH[byte];
      bool ok = true;
      if (w == 2) {
        if (validations::utf8_is_cont_byte(at(i))) ++i; else ok = false;
      } else if (w == 3 || w == 4) {
        u8 b = at(i);
        // The second byte has a narrower range after four lead bytes: E0 and F0 would otherwise
        // allow overlong forms, ED surrogates, and F4 values above U+10FFFF.
        bool second = byte == 0xE0   ? b >= 0xA0 && b <= 0xBF
                      : byte == 0xED ? b >= 0x80 && b <= 0x9F
                      : byte == 0xF0 ? b >= 0x90 && b <= 0xBF
                      : byte == 0xF4 ? b >= 0x80 && b <= 0x8F
                                     : b >= 0x80 && b <= 0xBF;
        if (!second) {
          ok = false;
        } else {
          ++i;
          for (usize k = 2; k < w; ++k) {
            if (!validations::utf8_is_cont_byte(at(i))) {
              ok = false;
              break;
            }
            ++i;
          }
        }
      } else {
        ok = false;  // never a lead byte; already consumed
      }
      if (!ok) break;
    }
    valid_up_to = i;
  }
  Utf8Chunk chunk{Str{reinterpret_cast<const char*>(src), valid_up_to},
                  Slice<const u8>{src + valid_up_to, i - valid_up_to}};
  source_ = Slice<const u8>{src + i, n - i};
  return chunk;
}

namespace {

fmt::Result write_lossy_debug(Slice<const u8> bytes, fmt::Formatter* f) {
  using fmt::Result;
  if (f->write_char('"') != Result::Ok) return Result::Err;
  Utf8Chunks chunks(bytes);
  while (Option<Utf8Chunk> c = chunks.next()) {
    const u8* p = c->valid.bytes();
    const u8* end = p + c->valid.len;
    const u8* run = p;  // start of the characters not yet written that stand for themselves
    while (p < end) {
      const u8* here = p;
      u32 ch = *validations::next_code_point(&p, end);
      char_::EscapeDebug e =
          char_::methods::escape_debug_ext(ch, char_::methods::EscapeDebugExtArgs::ESCAPE_ALL);
      // An unchanged character just lengthens the pending run, so plain text goes out in one
      // write; run moves past a character only once its escape is written.
      if (e.inner().is_literal_char()) continue;
      if (here > run && f->write_str(Str{reinterpret_cast<const char*>(run), usize(here - run)}) != Result::Ok)
        return Result::Err;
      while (Option<u32> x = e.next())
        if (f->write_char(*x) != Result::Ok) return Result::Err;
      run = p;
    }
    if (end > run && f->write_str(Str{reinterpret_cast<const char*>(run), usize(end - run)}) != Result::Ok)
      return Result::Err;
    for (u8 b : c->invalid) {
      using fmt::format_args::arg;
      u32 v = b;
      fmt::format_args::Args<"\\x{:02X}"> m{arg(&v, fmt::num::upper_hex_u32)};
      if (f->write_fmt(m.get()) != Result::Ok) return Result::Err;
    }
  }
  return f->write_char('"');
}

}  // namespace

fmt::Result debug_lossy(const void* d, fmt::Formatter* f) {
  return write_lossy_debug(static_cast<const Debug*>(d)->bytes, f);
}

fmt::Result debug_utf8_chunks(const void* c, fmt::Formatter* f) {
  Debug source{static_cast<const Utf8Chunks*>(c)->remaining()};
  return f->debug_struct_field1_finish("Utf8Chunks"_s, "source"_s,
                                       fmt::debug_ref<debug_lossy>(&source));
}

}  // namespace quon::core::str::lossy
