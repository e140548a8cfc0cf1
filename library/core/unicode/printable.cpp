/*
 * Decides whether a code point is printable: ASCII by comparison, the rest below 0x20000 through
 * compressed tables indexed by the low 16 bits, and higher ones by a list of half-open ranges.
 */
#include "core/unicode/printable.h"

#include "core/unicode/printable_generated.h"

namespace quon::core::unicode::printable {

namespace {

template <usize U, usize L, usize N>
bool check(u32 code, const u8 (&uppers)[U][2], const u8 (&lowers)[L], const u8 (&normal)[N]) {
  u32 hi = code >> 8;
  u32 lo = code & 0xFF;
  usize start = 0;
  for (const u8* pair : uppers) {
    // Each pair holds a high byte and how many entries of lowers belong to it.
    usize end = start + pair[1];
    if (pair[0] == hi) {
      for (usize i = start; i < end; ++i)
        if (lowers[i] == lo) return false;
    } else if (pair[0] > hi) {
      break;
    }
    start = end;
  }

  i32 x = i32(code);
  bool printable = true;
  for (usize i = 0; i < N;) {
    i32 len = normal[i++];
    // A set top bit marks a two-byte length: 0x81, 0x02 is 258. Runs alternate, starting with
    // printable.
    if (len & 0x80) len = ((len & 0x7F) << 8) | normal[i++];
    x -= len;
    if (x < 0) break;
    printable = !printable;
  }
  return printable;
}

}  // namespace

bool is_printable(u32 c) {
  if (c < 0x20) return false;
  if (c < 0x7F) return true;
  if (c < 0x10000) return check(c, SINGLETONS0_UPPER, SINGLETONS0_LOWER, NORMAL0);
  if (c < 0x20000) return check(c & 0xFFFF, SINGLETONS1_UPPER, SINGLETONS1_LOWER, NORMAL1);
  for (const u32* range : HIGH_NONPRINTABLE)
    if (c >= range[0] && c < range[1]) return false;
  return true;
}

}  // namespace quon::core::unicode::printable
