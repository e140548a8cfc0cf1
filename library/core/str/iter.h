// The escapes of a whole string: each character escaped in turn and the results
// concatenated. `escape_debug` escapes the first character with grapheme-extend escaping
// on (so a string that starts with a combining mark shows it escaped) and later characters
// without it; both quotes are escaped throughout. They display as their text (no padding).
//
//   str::iter::EscapeDefault e = str::iter::escape_default("tab\t"_s);   // tab\t
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::core::str::iter {

struct EscapeDebug {
  Str text;
};
struct EscapeDefault {
  Str text;
};
struct EscapeUnicode {
  Str text;
};

inline EscapeDebug escape_debug(Str s) { return EscapeDebug{s}; }
inline EscapeDefault escape_default(Str s) { return EscapeDefault{s}; }
inline EscapeUnicode escape_unicode(Str s) { return EscapeUnicode{s}; }

QUON_EXPORT fmt::Result display_escape_debug(const void* e /* EscapeDebug* */, fmt::Formatter* f);
QUON_EXPORT fmt::Result display_escape_default(const void* e /* EscapeDefault* */, fmt::Formatter* f);
QUON_EXPORT fmt::Result display_escape_unicode(const void* e /* EscapeUnicode* */, fmt::Formatter* f);

}  // namespace quon::core::str::iter
