// `EscapeAscii`: the byte escape of core::ascii applied to every byte of a slice.
//
//   EscapeAscii e = slice::ascii::escape_ascii(bytes);   // "a\x00\\" for 61 00 5C
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::core::slice::ascii {

struct EscapeAscii {
  Slice<const u8> bytes;
};

inline EscapeAscii escape_ascii(Slice<const u8> bytes) { return EscapeAscii{bytes}; }

// Writes runs of bytes that stand for themselves with one write each.
QUON_EXPORT fmt::Result display_escape_ascii(const void* e /* EscapeAscii* */, fmt::Formatter* f);

}  // namespace quon::core::slice::ascii
