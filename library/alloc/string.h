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

#include "core/fmt/traits.h"
#include <cstddef>

#include "alloc/collections.h"
#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/str/error.h"
#include "core/str/pattern.h"
#include "core/types.h"

namespace quon::alloc::borrow {
class CowStr;
}

namespace quon::alloc::string {

using collections::TryReserveError;
using core::str::error::Utf8Error;

class String;

// Bytes that were not UTF-8, handed back whole with the reason.
class QUON_EXPORT FromUtf8Error {
 public:
  FromUtf8Error(Vec<u8> bytes, Utf8Error error) : bytes_(static_cast<Vec<u8>&&>(bytes)), error_(error) {}
  Slice<const u8> as_bytes() const { return bytes_.as_slice(); }
  Vec<u8> into_bytes() && { return static_cast<Vec<u8>&&>(bytes_); }
  Utf8Error utf8_error() const { return error_; }
  // A new string of capacity equal to the byte count: the valid prefix, then the rest with
  // U+FFFD for each invalid unit.
  String into_utf8_lossy() &&;

 private:
  Vec<u8> bytes_;
  Utf8Error error_;
};

// An unpaired surrogate in UTF-16 input (no details kept).
struct FromUtf16Error {};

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

  // The bytes as a string without a check: the caller knows they are UTF-8.
  static String from_utf8_unchecked(Vec<u8> bytes);
  // Takes the vector over when it is UTF-8 (no copy), else hands it back in the error.
  static core::result::Result<String, FromUtf8Error> from_utf8(Vec<u8> bytes);
  // Valid input borrowed as it is (nothing allocated); otherwise one new string of the
  // input's length with U+FFFD for each invalid unit.
  static borrow::CowStr from_utf8_lossy(Slice<const u8> bytes);
  // The same, keeping the vector when it was valid.
  static String from_utf8_lossy_owned(Vec<u8> bytes);

  // UTF-16 to text: the first unpaired surrogate fails the whole conversion; the lossy
  // forms put U+FFFD in its place (and one for an odd trailing byte).
  static core::result::Result<String, FromUtf16Error> from_utf16(Slice<const u16> units);
  static String from_utf16_lossy(Slice<const u16> units);
  static core::result::Result<String, FromUtf16Error> from_utf16le(Slice<const u8> bytes);
  static core::result::Result<String, FromUtf16Error> from_utf16be(Slice<const u8> bytes);
  static String from_utf16le_lossy(Slice<const u8> bytes);
  static String from_utf16be_lossy(Slice<const u8> bytes);

  Vec<u8> into_bytes() && { return static_cast<Vec<u8>&&>(vec_); }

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

// Debug of a `String`: the Debug of the text it holds (quoted, escaped, unpadded).
QUON_EXPORT core::fmt::Result debug_string(const void* self /* String* */,
                                           core::fmt::Formatter* f);

// `<&String as Pattern>::into_searcher`: the substring searcher for the string's text,
// the same as for a string slice needle.
QUON_EXPORT core::str::pattern::StrSearcher into_searcher(const String* needle, Str haystack);

// Display of the errors: as the Utf8Error it carries / "invalid utf-16: lone surrogate found"
// (padded).
QUON_EXPORT core::fmt::Result display_from_utf8_error(const void* e /* FromUtf8Error* */,
                                                      core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result display_from_utf16_error(const void* e /* FromUtf16Error* */,
                                                       core::fmt::Formatter* f);

}  // namespace quon::alloc::string

namespace quon {
using alloc::string::String;
}

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Display, quon::alloc::string::String, &quon::alloc::string::display_string)
QUON_FORMAT_TRAIT(Debug, quon::alloc::string::String, &quon::alloc::string::debug_string)
