#include "core/unicode/unicode_data.h"

#include <bit>

namespace quon::core::unicode::unicode_data {

// The exported tables' sizes are part of the interface: compiled code that reads them
// inline knows these bounds, so a data refresh that changes one is an interface change.
static_assert(sizeof(lowercase::BITSET_CHUNKS_MAP) == 123);
static_assert(sizeof(lowercase::BITSET_INDEX_CHUNKS) == 20 * 16);
static_assert(sizeof(lowercase::BITSET_CANONICAL) == 57 * 8);
static_assert(sizeof(lowercase::BITSET_MAPPING) == 22 * 2);
static_assert(sizeof(uppercase::BITSET_CHUNKS_MAP) == 125);
static_assert(sizeof(uppercase::BITSET_INDEX_CHUNKS) == 17 * 16);
static_assert(sizeof(uppercase::BITSET_CANONICAL) == 44 * 8);
static_assert(sizeof(uppercase::BITSET_MAPPING) == 25 * 2);
static_assert(sizeof(white_space::WHITESPACE_MAP) == 256);
static_assert(conversions::LOWERCASE_TABLE_LEN == 1462);
static_assert(conversions::UPPERCASE_TABLE_LEN == 1554);

namespace {

constexpr u32 END_BITS = 21;
constexpr u32 END_MASK = (1u << END_BITS) - 1;

template <usize R, usize O>
bool skip_search(u32 c, const u32 (&runs)[R], const u8 (&offsets)[O]) {
  // The group is the first whose end lies beyond c (one that ends exactly at c is passed).
  usize lo = 0;
  usize hi = R;
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if ((runs[mid] & END_MASK) <= c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  usize group = lo;
  usize index = runs[group] >> END_BITS;
  usize end = group + 1 < R ? runs[group + 1] >> END_BITS : O;
  u32 group_start = group > 0 ? runs[group - 1] & END_MASK : 0;
  u32 total = c - group_start;
  u32 prefix = 0;
  for (usize n = end - index - 1; n > 0; --n) {
    prefix += offsets[index];
    if (prefix > total) break;
    ++index;
  }
  return (index & 1) != 0;
}

template <usize B, usize C, usize W, usize M>
bool bitset_search(u32 c, const u8 (&chunks_map)[B], const u8 (&index_chunks)[C][16],
                   const u64 (&canonical)[W], const u8 (&mapping)[M][2]) {
  u32 block = c >> 10;
  if (block >= B) return false;
  usize index = index_chunks[chunks_map[block]][(c >> 6) & 15];
  u64 word;
  if (index < W) {
    word = canonical[index];
  } else {
    const u8* derived = mapping[index - W];
    word = canonical[derived[0]];
    u8 how = derived[1];
    if (how & 0x40) word = ~word;
    u32 amount = how & 0x3F;
    word = (how & 0x80) ? word >> amount : ::std::rotl(word, int(amount));
  }
  return ((word >> (c & 63)) & 1) != 0;
}

template <usize N, usize K, usize B>
conversions::CaseMapping lookup_mapping(u32 c, const u32 (&table)[N][2],
                                        const u32 (&multi)[K][3], const u16 (&block_start)[B]) {
  // Only the entries of c's block of code points are searched (B - 1 blocks, then none).
  usize block = c >> conversions::CASE_BLOCK_SHIFT;
  if (block >= B - 1) return conversions::CaseMapping{{c, 0, 0}};
  const u32(*base)[2] = table + block_start[block];
  const u32(*end)[2] = table + block_start[block + 1];
  usize n = usize(end - base);
  if (n == 0) return conversions::CaseMapping{{c, 0, 0}};
  // Lower bound without data-dependent branches: case conversion calls this for every
  // non-ASCII character, and the halving steps' branches would be unpredictable.
  while (n > 1) {
    usize half = n / 2;
    base = base[half][0] < c ? base + half : base;
    n -= half;
  }
  // base is the last entry below c, or the block's first entry: c is there or next.
  if (base[0][0] < c) ++base;
  if (base == end || base[0][0] != c) return conversions::CaseMapping{{c, 0, 0}};
  u32 value = base[0][1];
  if ((value & conversions::MULTI_MARKER) == 0) return conversions::CaseMapping{{value, 0, 0}};
  const u32* row = multi[value & (conversions::MULTI_MARKER - 1)];
  return conversions::CaseMapping{{row[0], row[1], row[2]}};
}

}  // namespace

bool alphabetic::lookup_slow(u32 c) {
  return skip_search(c, alphabetic::SHORT_OFFSET_RUNS, alphabetic::OFFSETS);
}

bool case_ignorable::lookup_slow(u32 c) {
  return skip_search(c, case_ignorable::SHORT_OFFSET_RUNS, case_ignorable::OFFSETS);
}

bool cased::lookup_slow(u32 c) {
  return skip_search(c, cased::SHORT_OFFSET_RUNS, cased::OFFSETS);
}

bool grapheme_extend::lookup_slow(u32 c) {
  return skip_search(c, grapheme_extend::SHORT_OFFSET_RUNS, grapheme_extend::OFFSETS);
}

bool n::lookup_slow(u32 c) { return skip_search(c, n::SHORT_OFFSET_RUNS, n::OFFSETS); }

bool lowercase::lookup(u32 c) {
  return bitset_search(c, lowercase::BITSET_CHUNKS_MAP, lowercase::BITSET_INDEX_CHUNKS,
                       lowercase::BITSET_CANONICAL, lowercase::BITSET_MAPPING);
}

bool uppercase::lookup(u32 c) {
  return bitset_search(c, uppercase::BITSET_CHUNKS_MAP, uppercase::BITSET_INDEX_CHUNKS,
                       uppercase::BITSET_CANONICAL, uppercase::BITSET_MAPPING);
}

conversions::CaseMapping conversions::to_lower(u32 c) {
  if (c < 0x80) {
    u32 lower = (c - 'A' < 26) ? (c | 0x20) : c;
    return CaseMapping{{lower, 0, 0}};
  }
  return lookup_mapping(c, LOWERCASE_TABLE, LOWERCASE_TABLE_MULTI, LOWERCASE_BLOCK_START);
}

conversions::CaseMapping conversions::to_upper(u32 c) {
  if (c < 0x80) {
    u32 upper = (c - 'a' < 26) ? (c & ~0x20u) : c;
    return CaseMapping{{upper, 0, 0}};
  }
  return lookup_mapping(c, UPPERCASE_TABLE, UPPERCASE_TABLE_MULTI, UPPERCASE_BLOCK_START);
}

}  // namespace quon::core::unicode::unicode_data
