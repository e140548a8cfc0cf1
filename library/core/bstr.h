// `ByteStr`: bytes that are usually text, shown by Debug as a quoted string.
//
// Debug writes valid text with the character Debug escapes, except that NUL is \0 and
// U+0001..U+007F use the byte escape (so controls and 0x7F are \xHH in lower case); each
// invalid byte is \xHH in lower case. C strings show their bytes (without the NUL) this way.
//
//   ByteStr b{bytes};   // 61 00 7F FF  ->  "a\0\x7f\xff"
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::core::bstr {

struct ByteStr {
  Slice<const u8> bytes;
};

QUON_EXPORT fmt::Result debug_byte_str(const void* b /* ByteStr* */, fmt::Formatter* f);

}  // namespace quon::core::bstr
