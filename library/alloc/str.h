// Whole-string case conversion: `to_lowercase` and `to_uppercase` return new strings.
//
// ASCII is converted sixteen bytes per step (a block with no byte above 0x7F is mapped
// with one vector operation); every other character takes its full case mapping (one to
// three characters: ß uppercases to "SS", İ lowercases to "i̇"). Lowercasing applies the
// one context rule: a capital sigma at the end of a word (a cased letter before it and
// none after it, case-ignorable characters skipped on both sides) becomes the final ς.
// The output is allocated once at the input's length and grows only when a byte does not
// fit (an expanding mapping having used up the room), by the vector's own growth policy;
// the ASCII blocks are copied only into room already there.
//
//   String lower = alloc::str::to_lowercase("ΟΔΟΣ"_s);   // "οδος" with a final ς
#pragma once

#include "alloc/string.h"
#include "core/export.h"
#include "core/slice.h"
#include "core/str.h"

namespace quon::alloc::str {

QUON_EXPORT string::String to_lowercase(Str s);
QUON_EXPORT string::String to_uppercase(Str s);

}  // namespace quon::alloc::str
