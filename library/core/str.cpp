/*
 * Implements the out-of-line string operations: slicing panics, searches, splits and trims.
 * Searches and splits run a pattern searcher and turn its match offsets into an index or
 * sub-slices, while the character trims decode code points from either end. Results are views into
 * the input, so they stay valid only as long as its bytes do.
 */
#include "core/str.h"

#include "core/char/methods.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "core/str/pattern.h"
#include "core/str/validations.h"

namespace quon::core::str {

namespace {

using fmt::format_args::arg;
using fmt::format_args::Args;

// How much of the string a slicing message shows.
constexpr usize MAX_DISPLAY_LENGTH = 256;

}  // namespace

void slice_error_fail(Str s, usize begin, usize end, const Location* location) {
  slice_error_fail_rt(s, begin, end, location);
}

void slice_error_fail_rt(Str s, usize begin, usize end, const Location* location) {
  bool truncated = s.len > MAX_DISPLAY_LENGTH;
  // Cutting at a boundary keeps the shown text valid UTF-8: if a character covers bytes 255 to
  // 257, the cut moves from 256 back to 255.
  Str shown = truncated ? s.sub(0, floor_char_boundary(s, MAX_DISPLAY_LENGTH)) : s;
  Str ellipsis = truncated ? "[...]"_s : ""_s;

  if (begin > s.len || end > s.len) {
    // When both indices are out of bounds, begin is the one reported.
    usize oob = begin > s.len ? begin : end;
    Args<"byte index {} is out of bounds of `{}`{}"> m{arg(&oob, fmt::num::display_usize),
                                                       arg(&shown, fmt::display_str),
                                                       arg(&ellipsis, fmt::display_str)};
    panicking::panic_fmt(m.get(), location);
  }
  if (begin > end) {
    Args<"begin <= end ({} <= {}) when slicing `{}`{}"> m{
        arg(&begin, fmt::num::display_usize), arg(&end, fmt::num::display_usize),
        arg(&shown, fmt::display_str), arg(&ellipsis, fmt::display_str)};
    panicking::panic_fmt(m.get(), location);
  }
  // Both indices are now in range and ordered, so if begin is a boundary, the fault must lie with
  // end.
  usize index = !is_char_boundary(s, begin) ? begin : end;
  usize char_start = floor_char_boundary(s, index);
  const u8* p = s.bytes() + char_start;
  // An index inside a character is neither 0 nor the length, so there is a character to decode.
  // For a two-byte character at 0, index 1 gives the range 0..2.
  u32 ch = *validations::next_code_point(&p, s.bytes() + s.len);
  usize char_end = char_start + char_::methods::len_utf8(ch);
  Args<"byte index {} is not a char boundary; it is inside {:?} (bytes {:?}..{:?}) of `{}`{}"> m{
      arg(&index, fmt::num::display_usize), arg(&ch, fmt::debug_char),
      arg(&char_start, fmt::num::display_usize), arg(&char_end, fmt::num::display_usize),
      arg(&shown, fmt::display_str), arg(&ellipsis, fmt::display_str)};
  panicking::panic_fmt(m.get(), location);
}

Option<SplitOnce> split_once(Str s, u32 separator) {
  pattern::CharSearcher searcher(s, separator);
  Option<pattern::Match> m = searcher.next_match();
  if (m.is_none()) return None;
  // The separator lands in neither part, and later ones stay in the second: "a=b=c" gives "a" and
  // "b=c".
  return SplitOnce{s.sub(0, m->start), s.sub(m->end, s.len)};
}

Option<SplitOnce> split_once(Str s, Str separator) {
  Option<pattern::Match> m = pattern::StrSearcher::new_(s, separator).next_match();
  if (m.is_none()) return None;
  return SplitOnce{s.sub(0, m->start), s.sub(m->end, s.len)};
}

Str trim_start_matches(Str s, u32 c) {
  const u8* p = s.bytes();
  const u8* end = p + s.len;
  for (;;) {
    // Decoding moves p past the character even when it differs from c, so the position before it
    // is kept for the cut.
    const u8* here = p;
    Option<u32> ch = validations::next_code_point(&p, end);
    if (ch.is_none() || *ch != c) return s.sub(usize(here - s.bytes()), s.len);
  }
}

Str trim_matches(Str s, u32 c) {
  Str t = trim_start_matches(s, c);
  // The backward scan stops at the start of t, not of s, so a string made only of c ends as an
  // empty slice.
  const u8* begin = t.bytes();
  const u8* p = begin + t.len;
  for (;;) {
    const u8* here = p;
    Option<u32> ch = validations::next_code_point_reverse(begin, &p);
    if (ch.is_none() || *ch != c) return t.sub(0, usize(here - begin));
  }
}

Str trim_start_matches(Str s, Str prefix) {
  // An empty prefix would match forever without advancing i.
  if (prefix.len == 0) return s;
  usize i = 0;
  // i grows only after a whole prefix has fitted, so the subtraction cannot wrap. Trimming "ab"
  // from "ababa" moves i through 2 to 4 and leaves "a".
  while (s.len - i >= prefix.len && __builtin_memcmp(s.ptr + i, prefix.ptr, prefix.len) == 0)
    i += prefix.len;
  return s.sub(i, s.len);
}

Option<usize> find(Str haystack, Str needle) {
  Option<pattern::Match> m = pattern::StrSearcher::new_(haystack, needle).next_match();
  if (m.is_none()) return None;
  return m->start;
}

Option<usize> rfind(Str haystack, Str needle) {
  Option<pattern::Match> m = pattern::StrSearcher::new_(haystack, needle).next_match_back();
  if (m.is_none()) return None;
  return m->start;
}

Option<usize> find(Str haystack, u32 c) {
  pattern::CharSearcher s(haystack, c);
  Option<pattern::Match> m = s.next_match();
  if (m.is_none()) return None;
  return m->start;
}

bool contains(Str haystack, Str needle) { return pattern::is_contained_in(needle, haystack); }

}  // namespace quon::core::str
