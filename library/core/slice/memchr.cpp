#include "core/slice/memchr.h"

#include "core/simd/sse2.h"

namespace quon::core::slice::memchr {

namespace {

using Word = u32;
typedef Word __attribute__((may_alias)) AliasWord;
constexpr usize WORD = sizeof(Word);
constexpr Word LO = 0x01010101;
constexpr Word HI = 0x80808080;

// Non-zero when some byte of w is zero.
inline bool contains_zero_byte(Word w) { return ((w - LO) & ~w & HI) != 0; }

inline Word repeat_byte(u8 b) { return Word(b) * LO; }

using simd::sse2::LANES;
using simd::sse2::movemask;
using simd::sse2::V16;

// Bit k set when byte k of the 16 bytes at p equals the splatted byte.
inline u32 mask_aligned(const u8* p, V16 splat) {
  return movemask(simd::sse2::load_aligned(p) == splat);
}
inline u32 mask_unaligned(const u8* p, V16 splat) { return movemask(simd::sse2::load(p) == splat); }
// The comparison alone, for combining four blocks into one test.
inline V16 eq_aligned(const u8* p, V16 splat) { return simd::sse2::load_aligned(p) == splat; }

// Four blocks per step in the long middle: one mask test for 64 bytes.
constexpr usize UNROLL = 4 * LANES;

}  // namespace

namespace detail {

Option<usize> memchr_words(u8 x, Slice<const u8> text) {
  const u8* p = text.ptr;
  usize len = text.len;
  usize addr = reinterpret_cast<usize>(p);
  usize head = (WORD - addr % WORD) % WORD;
  if (head > len) head = len;
  usize i = 0;
  for (; i < head; ++i)
    if (p[i] == x) return i;
  Word r = repeat_byte(x);
  // `len - i >= 8`, never `i < len - 7`: the subtraction cannot wrap.
  while (len - i >= 2 * WORD) {
    const AliasWord* w = reinterpret_cast<const AliasWord*>(p + i);
    if (contains_zero_byte(w[0] ^ r) || contains_zero_byte(w[1] ^ r)) break;
    i += 2 * WORD;
  }
  for (; i < len; ++i)
    if (p[i] == x) return i;
  return None;
}

Option<usize> memrchr_words(u8 x, Slice<const u8> text) {
  const u8* p = text.ptr;
  usize len = text.len;
  usize addr = reinterpret_cast<usize>(p);
  // [start, stop) is the aligned middle, a whole number of word pairs.
  usize start = (WORD - addr % WORD) % WORD;
  if (start > len) start = len;
  usize stop = start + (len - start) / (2 * WORD) * (2 * WORD);
  for (usize i = len; i > stop;)
    if (p[--i] == x) return i;
  Word r = repeat_byte(x);
  while (stop > start) {
    const AliasWord* w = reinterpret_cast<const AliasWord*>(p + stop - 2 * WORD);
    if (contains_zero_byte(w[0] ^ r) || contains_zero_byte(w[1] ^ r)) break;
    stop -= 2 * WORD;
  }
  for (usize i = stop; i > 0;)
    if (p[--i] == x) return i;
  return None;
}

}  // namespace detail

Option<usize> memchr_aligned(u8 x, Slice<const u8> text) {
  const u8* p = text.ptr;
  usize len = text.len;
  if (len < LANES) return detail::memchr_words(x, text);
  V16 s = simd::sse2::splat_byte(x);
  if (u32 m = mask_unaligned(p, s)) return usize(__builtin_ctz(m));
  // Aligned blocks from the first boundary after p; bytes before it were in the first load.
  usize addr = reinterpret_cast<usize>(p);
  usize i = LANES - addr % LANES;
  for (; len - i >= UNROLL; i += UNROLL) {
    const u8* q = p + i;
    V16 a = eq_aligned(q, s), b = eq_aligned(q + 16, s), c = eq_aligned(q + 32, s),
        d = eq_aligned(q + 48, s);
    if (movemask(a | b | c | d) == 0) continue;
    if (u32 m = movemask(a)) return i + usize(__builtin_ctz(m));
    if (u32 m = movemask(b)) return i + 16 + usize(__builtin_ctz(m));
    if (u32 m = movemask(c)) return i + 32 + usize(__builtin_ctz(m));
    return i + 48 + usize(__builtin_ctz(movemask(d)));
  }
  for (; len - i >= LANES; i += LANES)
    if (u32 m = mask_aligned(p + i, s)) return i + usize(__builtin_ctz(m));
  if (i < len) {
    // The last 16 bytes; the ones before i are known not to match.
    usize last = len - LANES;
    if (u32 m = mask_unaligned(p + last, s)) return last + usize(__builtin_ctz(m));
  }
  return None;
}

Option<usize> memrchr(u8 x, Slice<const u8> text) {
  const u8* p = text.ptr;
  usize len = text.len;
  if (len < LANES) return detail::memrchr_words(x, text);
  V16 s = simd::sse2::splat_byte(x);
  usize top = len - LANES;
  if (u32 m = mask_unaligned(p + top, s)) return top + usize(31 - __builtin_clz(m));
  // Aligned blocks downwards from the last boundary at or before top. `done` is where the
  // searched part [done, len) begins; the blocks start at i, i - 16, ... while i >= 0.
  usize addr = reinterpret_cast<usize>(p);
  usize misalign = (addr + top) % LANES;
  usize done = top;
  if (misalign <= top) {
    isize i = isize(top - misalign);
    // Four blocks per step: [i - 48, i + 16).
    for (; i >= isize(3 * LANES); i -= isize(UNROLL)) {
      const u8* q = p + i - 3 * LANES;
      V16 a = eq_aligned(q, s), b = eq_aligned(q + 16, s), c = eq_aligned(q + 32, s),
          d = eq_aligned(q + 48, s);
      if (movemask(a | b | c | d) == 0) continue;
      usize base = usize(i) - 3 * LANES;
      if (u32 m = movemask(d)) return base + 48 + usize(31 - __builtin_clz(m));
      if (u32 m = movemask(c)) return base + 32 + usize(31 - __builtin_clz(m));
      if (u32 m = movemask(b)) return base + 16 + usize(31 - __builtin_clz(m));
      return base + usize(31 - __builtin_clz(movemask(a)));
    }
    for (; i >= 0; i -= isize(LANES))
      if (u32 m = mask_aligned(p + i, s)) return usize(i) + usize(31 - __builtin_clz(m));
    done = usize(i + isize(LANES));
  }
  if (done > 0) {
    // The first 16 bytes; the ones from `done` on are known not to match.
    if (u32 m = mask_unaligned(p, s)) return usize(31 - __builtin_clz(m));
  }
  return None;
}

}  // namespace quon::core::slice::memchr
