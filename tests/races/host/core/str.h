// Host stand-in for core/str.h (see ../README.md): the string slice and its literal.
#pragma once

#include "core/types.h"

namespace quon {
struct Str {
  const char* ptr;
  usize len;
};
constexpr Str operator""_s(const char* s, usize n) { return Str{s, n}; }
}  // namespace quon
