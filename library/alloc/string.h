// `alloc::string::String`: owned, growable UTF-8 text — (capacity, pointer, length) in
// that order, the layout compiled code uses for strings.
//
// A `String` is a byte vector whose contents are always valid UTF-8; it grows by the
// policy of `RawVec` with element size 1 (the first non-empty reservation gives at least
// 8 bytes). Moves hand the buffer over and leave the source empty; copies happen only
// through `clone`. It is a `core::fmt::Write` sink that never fails (`as_write`).
//
//   String s = String::from("x = "_s);
//   s.push('7');   s.push_str(" units"_s);
//   core::fmt::write(s.as_write(), &args);
#pragma once

#include <cstddef>

#include "alloc/collections.h"
#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/result.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::alloc::string {

using collections::TryReserveError;

class QUON_EXPORT String {
 public:
  String() = default;
  static String with_capacity(usize capacity);
  // A copy of `s`.
  static String from(Str s);

  String(String&&) noexcept = default;
  String& operator=(String&&) noexcept = default;
  String(const String&) = delete;
  String& operator=(const String&) = delete;

  String clone() const;

  usize len() const { return vec_.len(); }
  bool is_empty() const { return vec_.is_empty(); }
  usize capacity() const { return vec_.capacity(); }
  Str as_str() const { return Str{reinterpret_cast<const char*>(vec_.as_ptr()), vec_.len()}; }
  const u8* as_ptr() const { return vec_.as_ptr(); }

  void push_str(Str s);
  // Appends the UTF-8 encoding of the Unicode scalar value `c`.
  void push(u32 c);
  void clear() { vec_.clear(); }
  // Keeps the first `new_len` bytes, which must end on a character boundary.
  void truncate(usize new_len) { vec_.truncate(new_len); }

  void reserve(usize additional);
  void reserve_exact(usize additional);
  core::result::Result<Unit, TryReserveError> try_reserve(usize additional);
  core::result::Result<Unit, TryReserveError> try_reserve_exact(usize additional);

  // The bytes, for writers that keep the UTF-8 invariant themselves.
  Vec<u8>& as_mut_vec() { return vec_; }

  // This string as a `core::fmt::Write` sink (borrowed; the string must outlive it).
  core::fmt::WriteRef as_write();
  // The sink operations: append, never fail.
  core::fmt::Result write_str(Str s) {
    push_str(s);
    return core::fmt::Result::Ok;
  }
  core::fmt::Result write_char(u32 c) {
    push(c);
    return core::fmt::Result::Ok;
  }
  core::fmt::Result write_fmt(const core::fmt::Arguments* args);

 private:
  Vec<u8> vec_;

  friend struct StringLayoutCheck;
};

struct StringLayoutCheck {
  static_assert(sizeof(String) == 12 && alignof(String) == 4);
  static_assert(offsetof(String, vec_) == 0);
};

// The sink table of `String`: `write_str` appends, `write_char` appends one encoded
// character, `write_fmt` runs the formatting engine on the string; all always succeed.
QUON_EXPORT extern const core::fmt::WriteVTable STRING_WRITE_VTABLE;

// Display of a `String`: as the text it holds (padding applies).
QUON_EXPORT core::fmt::Result display_string(const void* self /* String* */,
                                             core::fmt::Formatter* f);

}  // namespace quon::alloc::string

namespace quon {
using alloc::string::String;
}
