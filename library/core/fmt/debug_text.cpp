// Debug of strings and characters: quotes around the text with the Debug escapes.
//
// A string is mostly characters that stand for themselves, so the text is scanned for the
// few bytes that might need an escape (controls, DEL, the double quote, the backslash, and
// every byte of a non-ASCII character), sixteen at a time; only at such a byte is a
// character decoded and asked for its escape. Characters that turn out to stand for
// themselves (printable non-ASCII text) stay in the pending run, so escape-free text of any
// script costs one write between the quotes.
#include "core/char/methods.h"
#include "core/fmt/formatter.h"
#include "core/simd/sse2.h"
#include "core/str/validations.h"

namespace quon::core::fmt {

namespace {

namespace sse2 = simd::sse2;

constexpr char_::methods::EscapeDebugExtArgs STR_ESCAPES{true, false, true};
constexpr char_::methods::EscapeDebugExtArgs CHAR_ESCAPES{true, true, false};

// Whether byte b may start something other than itself in a string's Debug: below 0x20,
// above 0x7E (DEL and every byte of a non-ASCII character), '"' or '\\'.
inline bool may_escape(u8 b) { return b < 0x20 || b > 0x7E || b == '"' || b == '\\'; }

// The lanes of v that may_escape. Signed lanes put 0x80..0xFF below zero, so one
// less-than covers the controls and every non-ASCII byte.
inline u32 may_escape_mask(sse2::V16 v) {
  sse2::V16 hits = (v < sse2::splat(0x20)) | (v == sse2::splat(0x7F)) |
                   (v == sse2::splat('"')) | (v == sse2::splat('\\'));
  return sse2::movemask(hits);
}

// The first byte in [p, end) that may need an escape, or end.
const u8* find_may_escape(const u8* p, const u8* end) {
  while (usize(end - p) >= sse2::LANES) {
    if (u32 m = may_escape_mask(sse2::load(p))) return p + __builtin_ctz(m);
    p += sse2::LANES;
  }
  while (p < end && !may_escape(*p)) ++p;
  return p;
}

Result write_run(Formatter* f, const u8* from, const u8* to) {
  if (from == to) return Result::Ok;
  return f->write_str(Str{reinterpret_cast<const char*>(from), usize(to - from)});
}

}  // namespace

Result write_str_debug(Str s, Formatter* f) {
  if (f->write_char('"') != Result::Ok) return Result::Err;
  const u8* p = s.bytes();
  const u8* end = p + s.len;
  const u8* run = p;  // start of the pending characters that stand for themselves
  for (;;) {
    p = find_may_escape(p, end);
    if (p == end) break;
    const u8* here = p;
    u32 c = *str::validations::next_code_point(&p, end);
    char_::EscapeDebug e = char_::methods::escape_debug_ext(c, STR_ESCAPES);
    if (e.inner().is_literal_char()) continue;
    if (write_run(f, run, here) != Result::Ok) return Result::Err;
    if (e.inner().write_to(f) != Result::Ok) return Result::Err;
    run = p;
  }
  if (write_run(f, run, end) != Result::Ok) return Result::Err;
  return f->write_char('"');
}

Result write_char_debug(u32 c, Formatter* f) {
  if (f->write_char('\'') != Result::Ok) return Result::Err;
  if (char_::methods::escape_debug_ext(c, CHAR_ESCAPES).inner().write_to(f) != Result::Ok)
    return Result::Err;
  return f->write_char('\'');
}

Result debug_str(const void* s, Formatter* f) {
  return write_str_debug(*static_cast<const Str*>(s), f);
}

Result debug_char(const void* c, Formatter* f) {
  return write_char_debug(*static_cast<const u32*>(c), f);
}

}  // namespace quon::core::fmt
