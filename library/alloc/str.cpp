#include "alloc/str.h"

#include "core/char/methods.h"
#include "core/simd/sse2.h"
#include "core/str/validations.h"
#include "core/unicode/unicode_data.h"

namespace quon::alloc::str {

namespace {

namespace ud = core::unicode::unicode_data;
using core::str::validations::next_code_point;
using core::str::validations::next_code_point_reverse;

using core::simd::sse2::splat;
using core::simd::sse2::V16;
constexpr usize BLOCK = core::simd::sse2::LANES;

// Converts the leading ASCII of s into out (whose capacity is at least s.len) and returns
// how many bytes it took. `lo`..`hi` is the letter range that changes (flipping 0x20).
usize convert_ascii_prefix(Str s, u8* out, char lo, char hi) {
  const u8* in = s.bytes();
  usize i = 0;
  const V16 vlo = splat(char(lo - 1)), vhi = splat(char(hi + 1)), bit = splat(0x20);
  while (s.len - i >= BLOCK) {
    V16 v = core::simd::sse2::load(in + i);
    if (core::simd::sse2::movemask(v) != 0) break;  // a byte above 0x7F
    // ASCII bytes compare the same as signed chars.
    V16 letters = (v > vlo) & (v < vhi);
    core::simd::sse2::store(out + i, v ^ (letters & bit));
    i += BLOCK;
  }
  for (; i < s.len && in[i] < 0x80; ++i) {
    u8 b = in[i];
    out[i] = (b >= u8(lo) && b <= u8(hi)) ? u8(b ^ 0x20) : b;
  }
  return i;
}

// Appends the one to three characters of a mapping (the padding U+0000 dropped; the first
// character is always written, so U+0000 maps to itself). Encodes straight into the spare
// capacity when a whole character fits.
// The encoder inline: this loop calls it for every character it maps.
inline usize encode(u32 c, u8* dst) {
  if (c < 0x80) {
    dst[0] = u8(c);
    return 1;
  }
  if (c < 0x800) {
    dst[0] = u8(0xC0 | (c >> 6));
    dst[1] = u8(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    dst[0] = u8(0xE0 | (c >> 12));
    dst[1] = u8(0x80 | ((c >> 6) & 0x3F));
    dst[2] = u8(0x80 | (c & 0x3F));
    return 3;
  }
  return core::char_::methods::encode_utf8_raw_unchecked(c, dst);
}

// Near the end of the room: encode aside, append what fits or grow.
[[gnu::noinline]] void push_char_near_full(Vec<u8>& out, u32 c) {
  u8 buf[4];
  usize n = encode(c, buf);
  out.extend_from_slice(Slice<const u8>{buf, n});
}

[[gnu::always_inline]] inline void push_char(Vec<u8>& out, u32 c) {
  if (__builtin_expect(out.capacity() - out.len() >= 4, 1)) {
    out.set_len(out.len() + encode(c, out.as_mut_ptr() + out.len()));
    return;
  }
  push_char_near_full(out, c);
}

[[gnu::always_inline]] inline void push_mapping(Vec<u8>& out, ud::conversions::CaseMapping m) {
  push_char(out, m.chars[0]);
  if (m.chars[1] != 0) {
    push_char(out, m.chars[1]);
    if (m.chars[2] != 0) push_char(out, m.chars[2]);
  }
}

inline bool is_cased(u32 c) { return ud::cased::lookup_slow(c); }
inline bool is_case_ignorable(u32 c) { return ud::case_ignorable::lookup_slow(c); }

// Whether the capital sigma at byte offset i of s ends a word.
bool sigma_is_final(Str s, usize i) {
  const u8* begin = s.bytes();
  const u8* p = begin + i;
  bool cased_before = false;
  while (Option<u32> c = next_code_point_reverse(begin, &p)) {
    if (is_case_ignorable(*c)) continue;
    cased_before = is_cased(*c);
    break;
  }
  if (!cased_before) return false;
  const u8* q = begin + i + 2;  // U+03A3 is two bytes
  const u8* end = begin + s.len;
  while (Option<u32> c = next_code_point(&q, end)) {
    if (is_case_ignorable(*c)) continue;
    return !is_cased(*c);
  }
  return true;
}

template <bool Lower>
string::String convert(Str s) {
  Vec<u8> out = Vec<u8>::with_capacity(s.len);
  usize done = convert_ascii_prefix(s, out.as_mut_ptr(), Lower ? 'A' : 'a', Lower ? 'Z' : 'z');
  out.set_len(done);
  const u8* begin = s.bytes();
  const u8* p = begin + done;
  const u8* end = begin + s.len;
  while (p < end) {
    if (*p < 0x80) {
      // An ASCII run inside the text: blockwise again, as far as the room already there
      // goes. The output grows only when a byte does not fit, by the vector's own policy,
      // never ahead for the rest of the input.
      usize rest = usize(end - p);
      usize room = out.capacity() - out.len();
      if (__builtin_expect(room < rest, 0)) {
        if (room == 0) {
          out.reserve(1);  // what pushing the next byte would grow it to
          room = out.capacity() - out.len();
        }
        if (room < rest) rest = room;
      }
      usize k = convert_ascii_prefix(Str{reinterpret_cast<const char*>(p), rest},
                                     out.as_mut_ptr() + out.len(), Lower ? 'A' : 'a',
                                     Lower ? 'Z' : 'z');
      out.set_len(out.len() + k);
      p += k;
      continue;
    }
    usize offset = usize(p - begin);
    u32 c = *next_code_point(&p, end);
    if (Lower && c == 0x03A3) {
      push_mapping(out, ud::conversions::CaseMapping{{sigma_is_final(s, offset) ? 0x03C2u : 0x03C3u, 0, 0}});
      continue;
    }
    // A lower-case character lowers to itself (a test checks this over every code point);
    // the bitset answers that faster than the mapping table, and text being lowered is
    // mostly lower case already. (Raising gains nothing: few characters are upper case.)
    if (Lower && ud::lowercase::lookup(c)) {
      push_char(out, c);
      continue;
    }
    push_mapping(out, Lower ? ud::conversions::to_lower(c) : ud::conversions::to_upper(c));
  }
  return string::String::from_utf8_unchecked(static_cast<Vec<u8>&&>(out));
}

}  // namespace

string::String to_lowercase(Str s) { return convert<true>(s); }
string::String to_uppercase(Str s) { return convert<false>(s); }

}  // namespace quon::alloc::str
