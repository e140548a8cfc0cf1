// Bytes to text: `from_utf8` checks that a byte slice is UTF-8 and then views the same
// bytes as a string slice (no copy).
//
//   Result<Str, Utf8Error> r = converts::from_utf8(Slice<const u8>{p, n});
//   if (r.is_ok()) use(r.value());
#pragma once

#include "core/export.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/str/error.h"
#include "core/types.h"

namespace quon::core::str::converts {

using error::Utf8Error;

QUON_EXPORT Result<Str, Utf8Error> from_utf8(Slice<const u8> v);
// The same for a mutable byte slice; the text stays writable in place.
QUON_EXPORT Result<Slice<u8>, Utf8Error> from_utf8_mut(Slice<u8> v);

// The bytes as text without a check: the caller knows they are UTF-8.
inline Str from_utf8_unchecked(Slice<const u8> v) {
  return Str{reinterpret_cast<const char*>(v.ptr), v.len};
}

}  // namespace quon::core::str::converts
