#include "core/str/count.h"

namespace quon::core::str::count {

namespace {

// Words are read through an aliasing type: the text is bytes, not u32 objects.
using Word = u32;
typedef Word __attribute__((may_alias)) AliasWord;

constexpr usize WORD = sizeof(Word);
// Words per chunk: each byte lane of the accumulator gains at most 1 per word, so a
// chunk must stay below 256 words for no lane to overflow.
constexpr usize CHUNK_WORDS = 192;
constexpr usize UNROLL = 4;
constexpr Word LSB = 0x01010101;

// 1 in each byte lane whose byte is not a continuation byte (10xxxxxx): such a byte has
// bit 7 clear, or bit 6 set.
inline Word non_continuation(Word w) { return ((~w >> 7) | (w >> 6)) & LSB; }

// Sum of the four byte lanes of an accumulator (each lane at most CHUNK_WORDS).
inline usize sum_lanes(Word a) {
  Word pairs = (a & 0x00FF00FF) + ((a >> 8) & 0x00FF00FF);
  return usize((pairs * 0x00010001u) >> 16);
}

}  // namespace

usize char_count_general_case(const u8* bytes, usize len) {
  usize n = 0;
  for (usize i = 0; i < len; ++i) n += (i8(bytes[i]) >= -0x40);
  return n;
}

usize do_count_chars(Str s) {
  const u8* bytes = s.bytes();
  usize len = s.len;
  if (len < SMALL_TEXT) return char_count_general_case(bytes, len);

  usize addr = reinterpret_cast<usize>(bytes);
  usize head = (WORD - addr % WORD) % WORD;
  if (head > len) return char_count_general_case(bytes, len);
  usize words = (len - head) / WORD;
  usize tail = len - head - words * WORD;
  if (words == 0 || head > WORD || tail > WORD) return char_count_general_case(bytes, len);

  usize total = char_count_general_case(bytes, head) +
                char_count_general_case(bytes + head + words * WORD, tail);
  const AliasWord* body = reinterpret_cast<const AliasWord*>(bytes + head);

  while (words > 0) {
    usize chunk = words < CHUNK_WORDS ? words : CHUNK_WORDS;
    usize groups = chunk / UNROLL;
    Word acc = 0;
    for (usize g = 0; g < groups; ++g) {
      const AliasWord* p = body + g * UNROLL;
      acc += non_continuation(p[0]);
      acc += non_continuation(p[1]);
      acc += non_continuation(p[2]);
      acc += non_continuation(p[3]);
    }
    total += sum_lanes(acc);
    usize rest = chunk - groups * UNROLL;
    if (rest != 0) {
      // Only the last chunk can end in an incomplete group.
      Word acc_rest = 0;
      for (usize i = groups * UNROLL; i < chunk; ++i) acc_rest += non_continuation(body[i]);
      total += sum_lanes(acc_rest);
    }
    body += chunk;
    words -= chunk;
  }
  return total;
}

}  // namespace quon::core::str::count
