#include "alloc/str.h"

#include "core/char/methods.h"
#include "core/str/validations.h"
#include "core/unicode/unicode_data.h"

namespace quon::alloc::str {

namespace {

namespace ud = core::unicode::unicode_data;
using core::str::validations::next_code_point;
using core::str::validations::next_code_point_reverse;

typedef char V16 __attribute__((vector_size(16)));
typedef char V16u __attribute__((vector_size(16), aligned(1)));
constexpr usize BLOCK = 16;

inline V16 splat(char c) { return V16{c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c}; }

// Converts the leading ASCII of s into out (whose capacity is at least s.len) and returns
// how many bytes it took. `lo`..`hi` is the letter range that changes (flipping 0x20).
usize convert_ascii_prefix(Str s, u8* out, char lo, char hi) {
  const u8* in = s.bytes();
  usize i = 0;
  const V16 vlo = splat(char(lo - 1)), vhi = splat(char(hi + 1)), bit = splat(0x20);
  while (s.len - i >= BLOCK) {
    V16 v = *reinterpret_cast<const V16u*>(in + i);
    if (__builtin_ia32_pmovmskb128(v) != 0) break;  // a byte above 0x7F
    // ASCII bytes compare the same as signed chars.
    V16 letters = (v > vlo) & (v < vhi);
    *reinterpret_cast<V16u*>(out + i) = v ^ (letters & bit);
    i += BLOCK;
  }
  for (; i < s.len && in[i] < 0x80; ++i) {
    u8 b = in[i];
    out[i] = (b >= u8(lo) && b <= u8(hi)) ? u8(b ^ 0x20) : b;
  }
  return i;
}

// Appends the one to three characters of a mapping (the padding U+0000 dropped; the first
// character is always written, so U+0000 maps to itself).
inline void push_mapping(Vec<u8>& out, ud::conversions::CaseMapping m) {
  for (usize k = 0; k < 3; ++k) {
    u32 c = m.chars[k];
    if (k > 0 && c == 0) break;
    u8 buf[4];
    usize n = core::char_::methods::encode_utf8_raw_unchecked(c, buf);
    out.extend_from_slice(Slice<const u8>{buf, n});
  }
}

inline void push_byte(Vec<u8>& out, u8 b) { out.push(b); }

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
      u8 b = *p++;
      if (Lower ? (b >= 'A' && b <= 'Z') : (b >= 'a' && b <= 'z')) b ^= 0x20;
      push_byte(out, b);
      continue;
    }
    usize offset = usize(p - begin);
    u32 c = *next_code_point(&p, end);
    if (Lower && c == 0x03A3) {
      push_mapping(out, ud::conversions::CaseMapping{{sigma_is_final(s, offset) ? 0x03C2u : 0x03C3u, 0, 0}});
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
