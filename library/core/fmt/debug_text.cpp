// Debug of strings and characters: quotes around the text with the Debug escapes.
//
// A string is mostly characters that stand for themselves, so the text is scanned for the
// few bytes that might need an escape (controls, DEL, the double quote, the backslash, and
// every byte of a non-ASCII character) with sixteen-byte vector compares; only at such a
// byte is a character decoded and asked for its escape. Characters that turn out to stand
// for themselves (printable non-ASCII text) stay in the pending run, so escape-free text of
// any script costs one write between the quotes.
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

// The lanes of v that may_escape. As a signed byte, b + 1 is below 0x21 exactly for the
// controls, DEL (which wraps to -128) and 0x80..0xFF, so one add and one comparison
// cover all of them. The add is done on unsigned lanes, where wrapping is defined; the
// comparison reads the sums as signed again.
inline sse2::V16 may_escape_lanes(sse2::V16 v) {
  typedef unsigned char Lanes __attribute__((vector_size(16)));
  sse2::V16 plus_one = sse2::V16(Lanes(v) + Lanes(sse2::splat(1)));
  return (sse2::splat(0x21) > plus_one) | (v == sse2::splat('"')) | (v == sse2::splat('\\'));
}

// The first byte in [p, end) that may need an escape, or end. Thirty-two bytes a step
// with one mask test, then sixteen; a last part under sixteen bytes is covered by one load
// ending at `end` when the text is long enough, its lanes before p (already scanned,
// possibly an escape just handled) ignored.
const u8* find_may_escape(const u8* begin, const u8* p, const u8* end) {
  constexpr usize L = sse2::LANES;
  while (usize(end - p) >= 2 * L) {
    sse2::V16 a = may_escape_lanes(sse2::load(p));
    sse2::V16 b = may_escape_lanes(sse2::load(p + L));
    if (sse2::movemask(a | b) != 0) {
      if (u32 m = sse2::movemask(a)) return p + __builtin_ctz(m);
      return p + L + __builtin_ctz(sse2::movemask(b));
    }
    p += 2 * L;
  }
  if (usize(end - p) >= L) {
    if (u32 m = sse2::movemask(may_escape_lanes(sse2::load(p)))) return p + __builtin_ctz(m);
    p += L;
  }
  if (p == end) return end;
  if (usize(end - begin) >= L) {
    const u8* window = end - L;
    u32 m = sse2::movemask(may_escape_lanes(sse2::load(window))) >> (p - window);
    return m ? p + __builtin_ctz(m) : end;
  }
  while (p < end && !may_escape(*p)) ++p;
  return p;
}

// Non-ASCII characters already found to stand for themselves, by their low six bits, so
// that a text in one script asks the property tables once per distinct character rather
// than once per character. Filled on the first non-ASCII character of a call (zero is
// never a key: only characters above ASCII are remembered).
class LiteralMemo {
 public:
  bool contains(u32 c) {
    if (!ready_) {
      __builtin_memset(slots_, 0, sizeof slots_);
      ready_ = true;
    }
    return slots_[c & 63] == c;
  }
  void remember(u32 c) { slots_[c & 63] = c; }

 private:
  u32 slots_[64];
  bool ready_ = false;
};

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
  LiteralMemo literal;
  for (;;) {
    p = find_may_escape(s.bytes(), p, end);
    if (p == end) break;
    const u8* here = p;
    u32 c = *str::validations::next_code_point(&p, end);
    if (c >= 0x80 && literal.contains(c)) continue;
    char_::EscapeDebug e = char_::methods::escape_debug_ext(c, STR_ESCAPES);
    if (e.inner().is_literal_char()) {
      if (c >= 0x80) literal.remember(c);
      continue;
    }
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
