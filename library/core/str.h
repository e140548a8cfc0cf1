// The string slice `Str`: data pointer, byte length of UTF-8, never NUL-terminated.
//
// Two words in this order, exactly what compiled code passes for a string slice, and what
// the format pieces of `Arguments` are made of. `::std::string_view` has no fixed layout
// guarantee for our ABI and is not used at the boundary.
//
//   quon::Str s = quon::Str::lit("hello");
//   for (char c : s) ...;   s.sub(1, 3) == "el"_s
//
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

#include <type_traits>

#include "core/export.h"
#include "core/option.h"
#include "core/types.h"

namespace quon::core::str {

struct Str {
  const char* ptr;
  usize len;

  // A string literal without its terminating NUL.
  template <usize N>
  static constexpr Str lit(const char (&s)[N]) {
    return Str{s, N - 1};
  }
  // A NUL-terminated C string; the NUL is not part of the slice.
  static constexpr Str from_cstr(const char* s) {
    usize n = 0;
    while (s[n] != 0) ++n;
    return Str{s, n};
  }

  constexpr const char* begin() const { return ptr; }
  constexpr const char* end() const { return ptr + len; }
  constexpr char operator[](usize i) const { return ptr[i]; }
  constexpr bool is_empty() const { return len == 0; }
  constexpr Str sub(usize from, usize to) const { return Str{ptr + from, to - from}; }
  const u8* bytes() const { return reinterpret_cast<const u8*>(ptr); }

  constexpr bool operator==(Str o) const {
    if (len != o.len) return false;
    for (usize i = 0; i < len; ++i)
      if (ptr[i] != o.ptr[i]) return false;
    return true;
  }
};

static_assert(sizeof(Str) == 8 && alignof(Str) == 4);
static_assert(::std::is_trivially_copyable_v<Str>);

}  // namespace quon::core::str

namespace quon {
using core::str::Str;

// `"text"_s` is a `Str` of a literal.
constexpr Str operator""_s(const char* s, usize n) { return Str{s, n}; }
}  // namespace quon

// The slicing panics take the caller's `Location`, whose header needs `Str` (and the
// formatter): a declaration of the record is enough here.
namespace quon::core::panic {
struct Location;
}  // namespace quon::core::panic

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
inline Str slice(Str s, usize begin, usize end, const panic::Location* location);

[[noreturn, gnu::cold]] QUON_EXPORT void slice_error_fail(Str s, usize begin, usize end,
                                                         const panic::Location* location);
// The message-building half of slice_error_fail.
[[noreturn, gnu::cold]] void slice_error_fail_rt(Str s, usize begin, usize end,
                                                 const panic::Location* location);

inline Str slice(Str s, usize begin, usize end, const panic::Location* location) {
  if (begin <= end && is_char_boundary(s, begin) && is_char_boundary(s, end))
    return s.sub(begin, end);
  slice_error_fail(s, begin, end, location);
}

// The first / last occurrence of a needle, as a byte offset; whether it occurs at all.
QUON_EXPORT Option<usize> find(Str haystack, Str needle);
QUON_EXPORT Option<usize> rfind(Str haystack, Str needle);
QUON_EXPORT Option<usize> find(Str haystack, u32 c);
QUON_EXPORT bool contains(Str haystack, Str needle);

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
