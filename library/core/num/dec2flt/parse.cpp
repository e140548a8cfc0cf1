/*
 * Matches the special float words by exact length, then by case-folded bytes, so a leading sign
 * gives None.
 */
#include "core/num/dec2flt/parse.h"

#include "core/num/dec2flt/common.h"

namespace quon::core::num::dec2flt::parse {

using namespace common;

Option<Special> parse_inf_nan(const u8* s, usize len) {
  auto upper_equals = [s, len](const char* word, usize n) {
    if (len != n) return false;
    // Masking with 0xDF clears the ASCII lowercase bit: 'n' (0x6E) becomes 'N' (0x4E), so `word`
    // must be uppercase.
    for (usize i = 0; i < n; ++i)
      if ((s[i] & 0xDF) != u8(word[i])) return false;
    return true;
  };
  if (upper_equals("INF", 3) || upper_equals("INFINITY", 8)) return Special::Infinity;
  if (upper_equals("NAN", 3)) return Special::Nan;
  return None;
}

}  // namespace quon::core::num::dec2flt::parse
