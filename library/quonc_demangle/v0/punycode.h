// Decoding the non-ASCII part of a symbol identifier: the Punycode algorithm (base 36,
// t-min 1, t-max 26, skew 38, initial damping 700, initial bias 72, initial code point
// 0x80), with a-z as the digits 0 to 25 and 0-9 as 26 to 35.
//
// The decoded text starts as the identifier's ASCII part and grows by one inserted code
// point per delta; it lives in a caller's buffer of `MAX_CHARS` code points on the stack,
// so decoding never allocates. Anything that does not decode (a byte that is no digit, a
// delta that ends early, arithmetic past 32 bits, a surrogate or a value above U+10FFFF, or
// more than `MAX_CHARS` code points in all) gives no result; the caller then shows the
// identifier in its encoded form.
//
//   u32 chars[punycode::MAX_CHARS];
//   Option<usize> n = punycode::decode("Proprostnemluvesky"_s, "uyb24dma41a"_s, chars);
//   // n == 22: "Pročprostěnemluvíčesky"
#pragma once

#include "core/option.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::quonc_demangle::v0::punycode {

using core::option::Option;

inline constexpr usize MAX_CHARS = 128;

// Decodes `encoded` into `out`, starting from the code points of `basic` (ASCII). Returns
// the number of code points written, or none when the input does not decode or does not fit.
Option<usize> decode(Str basic, Str encoded, u32 (&out)[MAX_CHARS]);

}  // namespace quon::quonc_demangle::v0::punycode
