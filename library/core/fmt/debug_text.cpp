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

// Whether any of the len bytes at p (1 <= len < 16) may need an escape: the text is read
// as two overlapping halves, so every byte is tested without reading past the text.
inline bool short_may_escape(const u8* p, usize len) {
  // Loaded straight into vector registers (as floating-point lanes, whose loads take the
  // bytes as they are), not assembled in general registers.
  typedef double Halves __attribute__((vector_size(16)));
  typedef float Quarters __attribute__((vector_size(16)));
  sse2::V16 v;
  if (len >= 8) {
    double a, b;
    __builtin_memcpy(&a, p, 8);
    __builtin_memcpy(&b, p + len - 8, 8);
    v = sse2::V16(Halves{a, b});
  } else if (len >= 4) {
    float a, b;
    __builtin_memcpy(&a, p, 4);
    __builtin_memcpy(&b, p + len - 4, 4);
    v = sse2::V16(Quarters{a, b, a, b});
  } else {
    // One to three bytes: the first, the middle and the last, repeated.
    u8 c[4] = {p[0], p[len / 2], p[len - 1], p[0]};
    float a;
    __builtin_memcpy(&a, c, 4);
    v = sse2::V16(Quarters{a, a, a, a});
  }
  return sse2::movemask(may_escape_lanes(v)) != 0;
}

// The first byte in [p, end) that may need an escape, or end. The next sixteen bytes
// first (in mixed-script text the next candidate is usually near), then thirty-two bytes a
// step with one mask test; a last part under sixteen bytes is covered by one load ending
// at `end` when the text is long enough, its lanes before p (already scanned, possibly an
// escape just handled) ignored.
[[gnu::always_inline]] inline const u8* find_may_escape(const u8* begin, const u8* p,
                                                        const u8* end) {
  constexpr usize L = sse2::LANES;
  if (usize(end - p) >= L) {
    if (u32 m = sse2::movemask(may_escape_lanes(sse2::load(p)))) return p + __builtin_ctz(m);
    p += L;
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
// than once per character (zero is never a key: only characters above ASCII are kept).
class LiteralMemo {
 public:
  LiteralMemo() { __builtin_memset(slots_, 0, sizeof slots_); }
  bool contains(u32 c) const { return slots_[c & 63] == c; }
  void remember(u32 c) { slots_[c & 63] = c; }

 private:
  u32 slots_[64];
};

Result write_run(Formatter* f, const u8* from, const u8* to) {
  if (from == to) return Result::Ok;
  return f->write_str(Str{reinterpret_cast<const char*>(from), usize(to - from)});
}

// The general case, from the first byte that may need an escape: characters that stand
// for themselves join the pending run, the others end it with their escape.
[[gnu::noinline]] Result write_str_debug_from(Str s, const u8* p, Formatter* f) {
  const u8* end = s.bytes() + s.len;
  const u8* run = s.bytes();  // start of the pending characters that stand for themselves
  LiteralMemo literal;
  for (;;) {
    const u8* here = p;
    u32 c = *str::validations::next_code_point(&p, end);
    if (c >= 0x80 && literal.contains(c)) {
      p = find_may_escape(s.bytes(), p, end);
      if (p == end) break;
      continue;
    }
    char_::EscapeDebug e = char_::methods::escape_debug_ext(c, STR_ESCAPES);
    if (e.inner().is_literal_char()) {
      if (c >= 0x80) literal.remember(c);
    } else {
      if (write_run(f, run, here) != Result::Ok) return Result::Err;
      if (e.inner().write_to(f) != Result::Ok) return Result::Err;
      run = p;
    }
    p = find_may_escape(s.bytes(), p, end);
    if (p == end) break;
  }
  if (write_run(f, run, end) != Result::Ok) return Result::Err;
  return f->write_char('"');
}

}  // namespace

// Text without a byte that may need an escape (the usual case) is found so with a few
// vector compares and written as the quote, the text and the quote.
Result write_str_debug(Str s, Formatter* f) {
  if (f->write_char('"') != Result::Ok) return Result::Err;
  const u8* p = s.bytes();
  const u8* end = p + s.len;
  if (s.len < sse2::LANES) {
    if (s.len != 0 && short_may_escape(p, s.len)) {
      const u8* first = p;
      while (!may_escape(*first)) ++first;
      return write_str_debug_from(s, first, f);
    }
  } else if (const u8* first = find_may_escape(p, p, end); first != end) {
    return write_str_debug_from(s, first, f);
  }
  if (write_run(f, p, end) != Result::Ok) return Result::Err;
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
