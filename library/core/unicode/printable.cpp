#include "core/unicode/printable.h"

#include "core/unicode/printable_generated.h"

namespace quon::core::unicode::printable {

namespace {

// The plane check, started at the code's own block: the per-high-byte indexes give the
// block's singletons (no walk over the uppers) and the state of the run walk where the
// block begins, so only the runs inside the block are walked. The answers are the full
// walk's (the generator checks every code point).
template <usize L, usize N>
bool check(u32 code, const u16 (&singles)[256], const u8 (&lowers)[L], const u32 (&runs)[256],
           const u8 (&normal)[N]) {
  u32 hi = code >> 8;
  u32 lo = code & 0xFF;
  u32 s = singles[hi];
  for (usize i = s & 0xFF, end = i + (s >> 8); i < end; ++i)
    if (lowers[i] == lo) return false;

  u32 entry = runs[hi];
  i32 x = i32(lo + (entry >> 16));
  bool printable = (entry & 0x8000) == 0;
  for (usize i = entry & 0x3FF; i < N;) {
    i32 len = normal[i++];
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
  if (c < 0x10000) return check(c, SINGLETONS0_INDEX, SINGLETONS0_LOWER, NORMAL0_INDEX, NORMAL0);
  if (c < 0x20000) return check(c & 0xFFFF, SINGLETONS1_INDEX, SINGLETONS1_LOWER, NORMAL1_INDEX, NORMAL1);
  for (const u32* range : HIGH_NONPRINTABLE)
    if (c >= range[0] && c < range[1]) return false;
  return true;
}

}  // namespace quon::core::unicode::printable
