// Platform strings: `OsStr` (borrowed) and `OsString` (owned), the bytes the operating
// system uses for file names, arguments and environment entries.
//
// Display is lossy: valid text as it is, each invalid unit as U+FFFD; a fully valid
// platform string formats exactly like a string (padding included), an invalid one is
// written unpadded except for its final valid run. Debug is the lossy Debug of bytes.
// `OsString` is a formatting sink that appends and never fails.
//
//   OsStr name{bytes::Slice{Slice<const u8>{p, n}}};
//   core::result::Result<Str, Utf8Error> t = name.to_str();
#pragma once

#include "core/fmt/traits.h"
#include <utility>

#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/str/error.h"
#include "core/types.h"
#include "std/sys/os_str/bytes.h"

namespace quon::std::ffi::os_str {

class OsString;

class OsStr {
 public:
  explicit constexpr OsStr(sys::os_str::bytes::Slice s) : inner_(s) {}
  static OsStr from_bytes(core::slice::Slice<const u8> b) { return OsStr(sys::os_str::bytes::Slice{b}); }
  static OsStr from_str(Str s) { return from_bytes(core::slice::Slice<const u8>{s.bytes(), s.len}); }

  core::slice::Slice<const u8> as_bytes() const { return inner_.inner; }
  const sys::os_str::bytes::Slice& as_inner() const { return inner_; }
  usize len() const { return inner_.inner.len; }
  // `<&str as TryFrom<&OsStr>>`: the bytes as text when they are UTF-8.
  QUON_EXPORT core::result::Result<Str, core::str::error::Utf8Error> to_str() const;
  // Copies in which only A..Z (respectively a..z) change.
  QUON_EXPORT OsString to_ascii_lowercase() const;
  QUON_EXPORT OsString to_ascii_uppercase() const;

 private:
  sys::os_str::bytes::Slice inner_;
};

class OsString {
 public:
  OsString() = default;
  explicit OsString(::quon::alloc::vec::Vec<u8> bytes) : inner_{::std::move(bytes)} {}
  OsStr as_os_str() const { return OsStr::from_bytes(inner_.inner.as_slice()); }
  ::quon::alloc::vec::Vec<u8>& as_mut_vec() { return inner_.inner; }
  usize capacity() const { return inner_.inner.capacity(); }
  void push(OsStr s) { inner_.inner.extend_from_slice(s.as_bytes()); }
  // The bytes with the capacity trimmed to the length (zero frees the block).
  ::quon::alloc::vec::Vec<u8> into_boxed_os_str() && {
    inner_.inner.shrink_to_fit();
    return ::std::move(inner_.inner);
  }

  // The sink operations: append, never fail.
  core::fmt::Result write_str(Str s) {
    inner_.inner.extend_from_slice(core::slice::Slice<const u8>{s.bytes(), s.len});
    return core::fmt::Result::Ok;
  }
  QUON_EXPORT core::fmt::WriteRef as_write();

 private:
  sys::os_str::bytes::Buf inner_;
};

// Display / Debug of `OsStr` (and, through their bytes, of `OsString`, paths and the
// display wrappers).
QUON_EXPORT core::fmt::Result display_os_str(const void* s /* OsStr* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_os_str(const void* s /* OsStr* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result display_os_string(const void* s /* OsString* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_os_string(const void* s /* OsString* */, core::fmt::Formatter* f);

}  // namespace quon::std::ffi::os_str

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Display, quon::std::ffi::os_str::OsStr, &quon::std::ffi::os_str::display_os_str)
QUON_FORMAT_TRAIT(Debug, quon::std::ffi::os_str::OsStr, &quon::std::ffi::os_str::debug_os_str)
QUON_FORMAT_TRAIT(Display, quon::std::ffi::os_str::OsString, &quon::std::ffi::os_str::display_os_string)
QUON_FORMAT_TRAIT(Debug, quon::std::ffi::os_str::OsString, &quon::std::ffi::os_str::debug_os_string)
