// Whether Debug output may show a character as it is.
//
// A character is printable unless its general category is a control (Cc), format (Cf),
// surrogate (Cs), private-use (Co) or unassigned (Cn) code point or a separator (Zl, Zp,
// Zs); the space U+0020 is printable. Debug escaping writes every other character as a
// Unicode escape. The tables (printable_generated.{h,cpp}) follow Unicode 17.0.
//
// Planes 0 and 1 each have singletons (pairs (high byte, count) and the low bytes of the
// isolated non-printable code points, grouped in the order of the pairs) and normal runs
// (lengths alternating printable / non-printable, printable first; a byte with the top bit
// set joins the next one as ((b & 0x7F) << 8) | next). Two indexes per plane, by the high
// byte, let a lookup start at its own 256-code-point block: where the block's singleton
// lowers start and how many there are, and the state of the run walk at the block's start
// (the run's byte index, its flag, how far into it the block begins), so only the few runs
// inside the block are walked. From U+20000 on, a short list of non-printable ranges is
// tested directly.
//
//   printable::is_printable(0xFFFD);   // true
//   printable::is_printable(0x00AD);   // false (soft hyphen, Cf)
#pragma once

#include "core/export.h"
#include "core/types.h"

namespace quon::core::unicode::printable {

QUON_EXPORT bool is_printable(u32 c);

}  // namespace quon::core::unicode::printable
