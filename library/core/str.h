// The string slice `Str`: data pointer, byte length of UTF-8, never NUL-terminated.
//
// Two words in this order, exactly what compiled code passes for a string slice, and what
// the format pieces of `Arguments` are made of. `::std::string_view` has no fixed layout
// guarantee for our ABI and is not used at the boundary.
//
//   quon::Str s = quon::Str::lit("hello");
//   for (char c : s) ...;   s.sub(1, 3) == "el"_s
#pragma once

#include <type_traits>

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
