// Unicode character properties and case mappings, answered from compact read-only tables.
//
// The tables (unicode_data_generated.{h,cpp}) are generated from the Unicode Character
// Database 17.0 by tools/unicode/generate.py; this header holds the lookups that read them.
// Compiled programs inline the ASCII fast paths (core/char/methods.h) and then call these
// functions or read the exported tables themselves, so the table layouts below are part of
// the library's binary interface. All lookups take a code point up to U+10FFFF (surrogates
// included) and never fail; nothing is initialised at run time.
//
// Skip search (alphabetic, case_ignorable, cased, grapheme_extend, n): the code points form
// alternating runs outside and inside the property, outside first; OFFSETS holds the run
// lengths in that order (so a run is inside exactly when its index is odd), cut into groups.
// Header i of SHORT_OFFSET_RUNS is (index of the group's first run << 21) | the code point
// where the group ends (exclusive); the last group ends beyond U+10FFFF. A group's last run
// is never read: it reaches to the group's end, which is how runs longer than a byte fit.
//
// Bitsets (lowercase, uppercase; ASCII is not in them): BITSET_CHUNKS_MAP gives per block
// of 1024 code points a chunk of BITSET_INDEX_CHUNKS, whose byte j names the 64-bit word
// for the block's code points [64 j, 64 j + 64). A word index below the canonical count is
// a BITSET_CANONICAL word (bit k = code point base + k); index canonical count + i is
// derived by BITSET_MAPPING[i] = (canonical index, mapping byte): the canonical word is
// inverted first when bit 6 is set, then shifted right by the low 6 bits when bit 7 is set,
// or else rotated left by them.
//
// WHITESPACE_MAP: bit 0 of entry b is set when U+00bb is white space, bit 1 when U+20bb is;
// ASCII white space is answered before the map and has no bits there.
//
// Case mapping: tables of (code point, value) sorted by code point, ASCII left out. A value
// that is a character is the one-character mapping; a value with MULTI_MARKER set indexes a
// table of three-character mappings padded with U+0000. Absent characters map to themselves.
// *_BLOCK_START[b] is the index of the first entry at or above b << CASE_BLOCK_SHIFT (one
// more entry than blocks), so a lookup searches only its block's entries.
//
//   using namespace quon::core::unicode::unicode_data;
//   grapheme_extend::lookup_slow(0x0300);      // true
//   conversions::to_upper(0xDF).chars;          // {'S', 'S', 0}
#pragma once

#include <type_traits>

#include "core/export.h"
#include "core/types.h"
#include "core/unicode/unicode_data_generated.h"

namespace quon::core::unicode::unicode_data::alphabetic {
QUON_EXPORT bool lookup_slow(u32 c);
}  // namespace quon::core::unicode::unicode_data::alphabetic

namespace quon::core::unicode::unicode_data::case_ignorable {
QUON_EXPORT bool lookup_slow(u32 c);
}  // namespace quon::core::unicode::unicode_data::case_ignorable

namespace quon::core::unicode::unicode_data::cased {
QUON_EXPORT bool lookup_slow(u32 c);
}  // namespace quon::core::unicode::unicode_data::cased

namespace quon::core::unicode::unicode_data::grapheme_extend {
// Callers skip it below U+0300, where no code point is Grapheme_Extend.
QUON_EXPORT bool lookup_slow(u32 c);
}  // namespace quon::core::unicode::unicode_data::grapheme_extend

namespace quon::core::unicode::unicode_data::n {
// General category N (Nd, Nl, No).
QUON_EXPORT bool lookup_slow(u32 c);
}  // namespace quon::core::unicode::unicode_data::n

namespace quon::core::unicode::unicode_data::lowercase {
// False for ASCII (callers answer it first) and beyond the chunks map.
QUON_EXPORT bool lookup(u32 c);
}  // namespace quon::core::unicode::unicode_data::lowercase

namespace quon::core::unicode::unicode_data::uppercase {
// False for ASCII (callers answer it first) and beyond the chunks map.
QUON_EXPORT bool lookup(u32 c);
}  // namespace quon::core::unicode::unicode_data::uppercase

namespace quon::core::unicode::unicode_data::white_space {

// White space above ASCII: by the high byte, 0x00 and 0x20 read the map, 0x16 and 0x30
// have one white-space character each, and no other code point is white space.
inline bool lookup(u32 c) {
  switch (c >> 8) {
    case 0x00: return (WHITESPACE_MAP[c & 0xFF] & 1) != 0;
    case 0x16: return c == 0x1680;
    case 0x20: return (WHITESPACE_MAP[c & 0xFF] & 2) != 0;
    case 0x30: return c == 0x3000;
    default: return false;
  }
}

}  // namespace quon::core::unicode::unicode_data::white_space

namespace quon::core::unicode::unicode_data::conversions {

// Up to three characters; the positions a mapping does not need hold U+0000. Returned by
// value: a 12-byte record of three 32-bit code points, the same in C.
struct CaseMapping {
  u32 chars[3];
};
static_assert(sizeof(CaseMapping) == 12 && alignof(CaseMapping) == 4);
static_assert(::std::is_trivially_copyable_v<CaseMapping>);

// Marks a table value as an index into the three-character table (low 22 bits).
inline constexpr u32 MULTI_MARKER = 0x400000;

QUON_EXPORT CaseMapping to_lower(u32 c);
QUON_EXPORT CaseMapping to_upper(u32 c);

}  // namespace quon::core::unicode::unicode_data::conversions
