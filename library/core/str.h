// String slices by byte offsets: character boundaries and the panics of slicing a string
// where it cannot be sliced.
//
// An offset is a character boundary at 0, at the length, and before any byte that is not
// a continuation byte. `slice_error_fail` names what is wrong: an index out of bounds, a
// begin after the end, or an index inside a character (which it shows, with its byte
// range). The string is shown in the message cut to its first 256 bytes (at a character
// boundary) with "[...]" after it when it is longer.
//
//   if (!str::is_char_boundary(s, i)) str::slice_error_fail(s, i, s.len, QUON_HERE);
//
// The pattern operations (find, contains, split_once, the trims) are here too, over the
// searchers of core::str::pattern.
//
//   Option<SplitOnce> kv = str::split_once("key=value"_s, '=');   // "key", "value"
#pragma once

#include "core/export.h"
#include "core/option.h"
#include "core/panic/location.h"
#include "core/slice.h"
#include "core/str/pattern.h"
#include "core/types.h"

namespace quon::core::str {

constexpr bool is_char_boundary(Str s, usize index) {
  if (index == 0) return true;
  if (index < s.len) return i8(s.ptr[index]) >= -0x40;
  return index == s.len;
}

// The largest boundary at or before index (index may exceed the length).
constexpr usize floor_char_boundary(Str s, usize index) {
  if (index >= s.len) return s.len;
  while (!is_char_boundary(s, index)) --index;
  return index;
}

// s[begin..end] when both are boundaries and begin <= end <= len; panics otherwise.
inline Str slice(Str s, usize begin, usize end, const Location* location);

[[noreturn, gnu::cold]] QUON_EXPORT void slice_error_fail(Str s, usize begin, usize end,
                                                         const Location* location);
// The message-building half of slice_error_fail.
[[noreturn, gnu::cold]] void slice_error_fail_rt(Str s, usize begin, usize end,
                                                 const Location* location);

inline Str slice(Str s, usize begin, usize end, const Location* location) {
  if (begin <= end && is_char_boundary(s, begin) && is_char_boundary(s, end))
    return s.sub(begin, end);
  slice_error_fail(s, begin, end, location);
}

// The first / last occurrence of a needle, as a byte offset.
inline Option<usize> find(Str haystack, Str needle) {
  Option<pattern::Match> m = pattern::StrSearcher::new_(haystack, needle).next_match();
  if (m.is_none()) return None;
  return m->start;
}
inline Option<usize> rfind(Str haystack, Str needle) {
  Option<pattern::Match> m = pattern::StrSearcher::new_(haystack, needle).next_match_back();
  if (m.is_none()) return None;
  return m->start;
}
inline Option<usize> find(Str haystack, u32 c) {
  pattern::CharSearcher s(haystack, c);
  Option<pattern::Match> m = s.next_match();
  if (m.is_none()) return None;
  return m->start;
}
inline bool contains(Str haystack, Str needle) { return pattern::is_contained_in(needle, haystack); }

// The parts before and after the first occurrence of the separator.
struct SplitOnce {
  Str before;
  Str after;
};
QUON_EXPORT Option<SplitOnce> split_once(Str s, u32 separator);
QUON_EXPORT Option<SplitOnce> split_once(Str s, Str separator);

// Without the leading and trailing runs of c / without the leading run only / without
// repeated leading copies of a prefix.
QUON_EXPORT Str trim_matches(Str s, u32 c);
QUON_EXPORT Str trim_start_matches(Str s, u32 c);
QUON_EXPORT Str trim_start_matches(Str s, Str prefix);

}  // namespace quon::core::str
