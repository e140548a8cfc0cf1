// Debug of strings and characters: quotes around the text with the Debug escapes.
//
// A string is mostly characters that stand for themselves, so the text is first scanned for
// the few bytes that might need an escape (controls, DEL, the double quote, the backslash,
// and every byte of a non-ASCII character) with sixteen-byte vector compares, sixty-four
// bytes per test. Text that has one goes through blocks of sixteen bytes whose mask names
// the bytes that start a character that may need an escape: ASCII escapes and lead bytes,
// less those in the generated ranges of leads all of whose characters stand for themselves
// (most of Latin, Cyrillic, CJK and Hangul). Each remaining character is looked up in a
// generated table (one bit per code point below U+20000), so printable non-ASCII text
// stays in the pending run and costs one write between the quotes.
#include "core/char/methods.h"
#include "core/fmt/formatter.h"
#include "core/simd/sse2.h"
#include "core/unicode/printable.h"
#include "core/unicode/printable_generated.h"

namespace quon::core::fmt {

namespace {

namespace sse2 = simd::sse2;
namespace printable = unicode::printable;
using sse2::V16;

constexpr char_::methods::EscapeDebugExtArgs STR_ESCAPES{true, false, true};
constexpr char_::methods::EscapeDebugExtArgs CHAR_ESCAPES{true, true, false};

typedef unsigned char Lanes __attribute__((vector_size(16)));

// Lane-wise wrapping add (on unsigned lanes, where wrapping is defined).
inline V16 add(V16 v, u8 k) { return V16(Lanes(v) + Lanes(sse2::splat_byte(k))); }

// Lanes of a greater (as signed bytes) than b, as the one compare instruction. Written as
// such because the compiler otherwise turns a combination of such masks into the opposite
// comparisons, each inverted by one more compare against zero.
inline V16 greater(V16 a, V16 b) {
  asm("pcmpgtb %1, %0" : "+x"(a) : "x"(b));
  return a;
}

// Whether byte b may start something other than itself in a string's Debug: below 0x20,
// above 0x7E (DEL and every byte of a non-ASCII character), '"' or '\\'.
inline bool may_escape(u8 b) { return b < 0x20 || b > 0x7E || b == '"' || b == '\\'; }

// The lanes of v that are ASCII standing for themselves. As a signed byte, b + 1 is above
// 0x20 exactly for 0x20..0x7E.
inline V16 ascii_literal_lanes(V16 v) {
  return greater(add(v, 1), sse2::splat(0x20)) &
         ~((v == sse2::splat('"')) | (v == sse2::splat('\\')));
}

// The lanes holding a lead byte in [first, last] (both at or above 0xC2): the add moves
// the range to the top of the signed bytes, so one comparison selects it.
template <u8 FIRST, u8 LAST>
inline V16 lead_lanes(V16 v) {
  return greater(add(v, u8(0x7F - LAST)), sse2::splat(char(0x7F - (LAST - FIRST) - 1)));
}

// The bytes of the sixteen at p that start a character which may need an escape: ASCII
// other than the literal ones, and lead bytes other than those of the generated ranges
// whose characters all stand for themselves. Continuation bytes (signed below -64) are
// never named, so a character's lead is the only byte of it that is.
inline u32 block_candidates(const u8* p) {
  static_assert(sizeof printable::DEBUG_LITERAL_LEADS == 8, "four ranges of lead bytes");
  constexpr auto& R = printable::DEBUG_LITERAL_LEADS;
  V16 v = sse2::load(p);
  V16 fine = ascii_literal_lanes(v) |
             (lead_lanes<R[0][0], R[0][1]>(v) | lead_lanes<R[1][0], R[1][1]>(v)) |
             (lead_lanes<R[2][0], R[2][1]>(v) | lead_lanes<R[3][0], R[3][1]>(v));
  u32 starts = sse2::movemask(greater(v, sse2::splat(-65)));  // ASCII and lead bytes
  return starts & ~sse2::movemask(fine);
}

// Whether any of the len bytes at p (1 <= len < 16) may need an escape: the text is read
// as two overlapping halves, so every byte is tested without reading past the text.
inline bool short_may_escape(const u8* p, usize len) {
  // Loaded straight into vector registers (as floating-point lanes, whose loads take the
  // bytes as they are), not assembled in general registers.
  typedef double Halves __attribute__((vector_size(16)));
  typedef float Quarters __attribute__((vector_size(16)));
  V16 v;
  if (len >= 8) {
    double a, b;
    __builtin_memcpy(&a, p, 8);
    __builtin_memcpy(&b, p + len - 8, 8);
    v = V16(Halves{a, b});
  } else if (len >= 4) {
    float a, b;
    __builtin_memcpy(&a, p, 4);
    __builtin_memcpy(&b, p + len - 4, 4);
    v = V16(Quarters{a, b, a, b});
  } else {
    // One to three bytes: the first, the middle and the last, repeated.
    u8 c[4] = {p[0], p[len / 2], p[len - 1], p[0]};
    float a;
    __builtin_memcpy(&a, c, 4);
    v = V16(Quarters{a, a, a, a});
  }
  return sse2::movemask(ascii_literal_lanes(v)) != 0xFFFF;
}

// Where in [p, end) (at least sixteen bytes) the first byte that may need an escape lies:
// the start of the group of sixty-four or sixteen bytes that holds it, every byte before
// being ASCII that stands for itself; end when there is none. Sixty-four bytes per mask
// test, then sixteen, then one load ending at `end` for the rest.
inline const u8* find_escape_group(const u8* p, const u8* end) {
  constexpr usize L = sse2::LANES;
  for (; usize(end - p) >= 4 * L; p += 4 * L) {
    V16 all = ascii_literal_lanes(sse2::load(p)) & ascii_literal_lanes(sse2::load(p + L)) &
              ascii_literal_lanes(sse2::load(p + 2 * L)) &
              ascii_literal_lanes(sse2::load(p + 3 * L));
    if (sse2::movemask(all) != 0xFFFF) return p;
  }
  for (; usize(end - p) >= L; p += L)
    if (sse2::movemask(ascii_literal_lanes(sse2::load(p))) != 0xFFFF) return p;
  if (p != end && sse2::movemask(ascii_literal_lanes(sse2::load(end - L))) != 0xFFFF)
    return end - L;
  return end;
}

// Whether a string's Debug writes c as it is, from the generated table below U+20000.
inline bool stands_for_itself(u32 c) {
  if (c < printable::DEBUG_LITERAL_LIMIT) [[likely]] {
    const u32* word = printable::DEBUG_LITERAL_WORDS[printable::DEBUG_LITERAL_INDEX[c >> 6]];
    return (word[(c >> 5) & 1] >> (c & 31)) & 1;
  }
  return char_::methods::escape_debug_ext(c, STR_ESCAPES).inner().is_literal_char();
}

Result write_run(Formatter* f, const u8* from, const u8* to) {
  if (from == to) return Result::Ok;
  return f->write_str(Str{reinterpret_cast<const char*>(from), usize(to - from)});
}

// The characters that stand for themselves since `run`, and the escapes that end them.
class Writer {
 public:
  Writer(Formatter* f, const u8* run) : f_(f), run_(run) {}

  // The character whose first byte is at p (an ASCII escape or a lead byte): nothing when
  // it stands for itself, else the pending run and its escape.
  [[gnu::always_inline]] Result visit(const u8* p) {
    u32 b = *p;
    if (b < 0x80) return escape(p, b, 1);
    u32 c;
    usize len;
    if (b < 0xE0) {
      c = (b & 0x1F) << 6 | (p[1] & 0x3F);
      len = 2;
    } else if (b < 0xF0) {
      c = (b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      len = 3;
    } else {
      c = (b & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
      len = 4;
    }
    if (stands_for_itself(c)) return Result::Ok;
    return escape(p, c, len);
  }

  // The bytes of a block's mask m, from base.
  [[gnu::always_inline]] Result visit_mask(const u8* base, u32 m) {
    for (; m != 0; m &= m - 1)
      if (visit(base + __builtin_ctz(m)) != Result::Ok) return Result::Err;
    return Result::Ok;
  }

  Result finish(const u8* end) {
    if (write_run(f_, run_, end) != Result::Ok) return Result::Err;
    return f_->write_char('"');
  }

 private:
  [[gnu::noinline]] Result escape(const u8* p, u32 c, usize len) {
    if (write_run(f_, run_, p) != Result::Ok) return Result::Err;
    if (char_::methods::escape_debug_ext(c, STR_ESCAPES).inner().write_to(f_) != Result::Ok)
      return Result::Err;
    run_ = p + len;
    return Result::Ok;
  }

  Formatter* f_;
  const u8* run_;  // start of the pending characters that stand for themselves
};

// Whether byte b starts a character that may need an escape: an ASCII escape or a lead.
inline bool starts_candidate(u8 b) { return b < 0x80 ? may_escape(b) : b >= 0xC0; }

// The general case, from `from` on (the text before it is ASCII standing for itself).
[[gnu::noinline]] Result write_str_debug_from(Str s, const u8* from, Formatter* f) {
  constexpr usize L = sse2::LANES;
  const u8* p = from;
  const u8* end = s.bytes() + s.len;
  Writer w(f, s.bytes());
  if (s.len < L) {
    for (; p < end; ++p)
      if (starts_candidate(*p) && w.visit(p) != Result::Ok) return Result::Err;
    return w.finish(end);
  }
  for (; usize(end - p) >= L; p += L)
    if (w.visit_mask(p, block_candidates(p)) != Result::Ok) return Result::Err;
  if (p != end) {
    // The last bytes, in one load ending at `end`; its lanes before p were handled.
    const u8* window = end - L;
    if (w.visit_mask(p, block_candidates(window) >> (p - window)) != Result::Ok)
      return Result::Err;
  }
  return w.finish(end);
}

// Text of sixteen bytes or more, after the opening quote.
[[gnu::noinline]] Result write_long_str_debug(Str s, Formatter* f) {
  const u8* p = s.bytes();
  const u8* end = p + s.len;
  if (const u8* group = find_escape_group(p, end); group != end)
    return write_str_debug_from(s, group, f);
  if (write_run(f, p, end) != Result::Ok) return Result::Err;
  return f->write_char('"');
}

}  // namespace

// Text without a byte that may need an escape (the usual case) is found so with vector
// compares and written as the quote, the text and the quote. Short texts (the usual Debug
// field) are tested here; longer ones out of line, so the short path carries none of the
// long scan's registers.
Result write_str_debug(Str s, Formatter* f) {
  if (f->write_char('"') != Result::Ok) return Result::Err;
  if (s.len >= sse2::LANES) return write_long_str_debug(s, f);
  if (s.len != 0 && short_may_escape(s.bytes(), s.len))
    return write_str_debug_from(s, s.bytes(), f);
  if (write_run(f, s.bytes(), s.bytes() + s.len) != Result::Ok) return Result::Err;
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
