// `CString`: an owned C string, a heap block of exactly length + 1 bytes (the bytes and
// one NUL, no NUL among the bytes, no spare capacity), freed with size length + 1 and
// alignment 1. The empty C string is a one-byte block holding the NUL.
//
// Building one checks the bytes for a NUL (one byte search) and hands the caller's bytes
// back unchanged in the error when there is one; the NUL and the trimming to the exact
// size come last (`_from_vec_unchecked`).
//
//   auto r = CString::new_("file.txt"_s);
//   if (r.is_err()) report(r.err().nul_position());
//   open(r.value().as_ptr());
#pragma once

#include "core/fmt/traits.h"
#include <type_traits>
#include <utility>

#include "alloc/borrow.h"
#include "alloc/boxed.h"
#include "alloc/string.h"
#include "alloc/vec.h"
#include "core/export.h"
#include "core/ffi/c_str.h"
#include "core/fmt/formatter.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/str/error.h"
#include "core/types.h"

namespace quon::alloc::boxed {
template <>
class Box<core::ffi::c_str::CStr>;
}  // namespace quon::alloc::boxed

namespace quon::alloc::ffi::c_str {
class CString;
QUON_EXPORT CString into_c_string(boxed::Box<core::ffi::c_str::CStr> b);
}  // namespace quon::alloc::ffi::c_str

namespace quon::alloc::boxed {

// `Box<CStr>`: an owned C string in a block of exactly its bytes and the NUL, the block a
// `CString` holds; `CString::into_boxed_c_str` and `into_c_string` move it between the two
// unchanged. Dropping it frees the block (size length + 1, alignment 1).
template <>
class Box<core::ffi::c_str::CStr> {
 public:
  Box(Box&& o) noexcept : ptr_(o.ptr_), len_(o.len_) { o.ptr_ = nullptr, o.len_ = 0; }
  Box& operator=(Box&& o) noexcept {
    if (this != &o) {
      release();
      ptr_ = o.ptr_, len_ = o.len_;
      o.ptr_ = nullptr, o.len_ = 0;
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() { release(); }

  core::ffi::c_str::CStr as_c_str() const {
    return core::ffi::c_str::CStr::from_bytes_with_nul_unchecked(Slice<const u8>{ptr_, len_});
  }
  const char* as_ptr() const { return reinterpret_cast<const char*>(ptr_); }

 private:
  friend class ffi::c_str::CString;
  friend ffi::c_str::CString ffi::c_str::into_c_string(Box b);
  Box(u8* p, usize len) : ptr_(p), len_(len) {}
  void release() {
    if (ptr_ != nullptr) __quon_dealloc(ptr_, len_, 1);
    ptr_ = nullptr;
  }

  u8* ptr_;
  usize len_;  // with the NUL
};
static_assert(sizeof(Box<core::ffi::c_str::CStr>) == 8);

}  // namespace quon::alloc::boxed

namespace quon::alloc::ffi::c_str {

using core::ffi::c_str::CStr;

// A NUL inside the bytes given to `CString::new_`: its position and the bytes themselves.
class QUON_EXPORT NulError {
 public:
  NulError(usize position, Vec<u8> bytes) : position_(position), bytes_(::std::move(bytes)) {}
  usize nul_position() const { return position_; }
  Slice<const u8> bytes() const { return bytes_.as_slice(); }
  Vec<u8> into_vec() && { return ::std::move(bytes_); }

 private:
  usize position_;
  Vec<u8> bytes_;
};

// Why a vector is not a C string with its NUL at the end; the vector comes back.
class QUON_EXPORT FromVecWithNulError {
 public:
  enum class Kind : u8 { InteriorNul, NotNulTerminated };
  FromVecWithNulError(Kind kind, usize position, Vec<u8> bytes)
      : kind_(kind), position_(position), bytes_(::std::move(bytes)) {}
  Kind kind() const { return kind_; }
  usize position() const { return position_; }
  Slice<const u8> as_bytes() const { return bytes_.as_slice(); }
  Vec<u8> into_bytes() && { return ::std::move(bytes_); }

 private:
  Kind kind_;
  usize position_;
  Vec<u8> bytes_;
};

class IntoStringError;

class QUON_EXPORT CString {
 public:
  // The empty C string: a one-byte block holding the NUL.
  CString();
  ~CString();
  CString(CString&& o) noexcept : ptr_(o.ptr_), len_(o.len_) { o.ptr_ = nullptr, o.len_ = 0; }
  CString& operator=(CString&& o) noexcept {
    if (this != &o) {
      release();
      ptr_ = o.ptr_, len_ = o.len_;
      o.ptr_ = nullptr, o.len_ = 0;
    }
    return *this;
  }
  CString(const CString&) = delete;
  CString& operator=(const CString&) = delete;

  // A copy of the bytes with a NUL after them, or the first NUL among them.
  static core::result::Result<CString, NulError> new_(Slice<const u8> bytes);
  static core::result::Result<CString, NulError> new_(Str s) { return new_(Slice<const u8>{s.bytes(), s.len}); }
  // A vector that must end in its only NUL.
  static core::result::Result<CString, FromVecWithNulError> from_vec_with_nul(Vec<u8> v);
  // The caller vouches that the vector holds no NUL: the NUL is appended, the block trimmed.
  static CString from_vec_unchecked(Vec<u8> v) { return _from_vec_unchecked(::std::move(v)); }
  static CString _from_vec_unchecked(Vec<u8> v);
  // The caller vouches that the vector ends in its only NUL: trimmed only.
  static CString from_vec_with_nul_unchecked(Vec<u8> v);
  // A pointer given out by `into_raw`; its length is found by scanning for the NUL.
  static CString from_raw(char* p);
  char* into_raw() &&;

  const char* as_ptr() const { return reinterpret_cast<const char*>(ptr_); }
  CStr as_c_str() const {
    return CStr::from_bytes_with_nul_unchecked(Slice<const u8>{ptr_, len_});
  }
  Slice<const u8> as_bytes() const { return Slice<const u8>{ptr_, len_ - 1}; }
  Slice<const u8> as_bytes_with_nul() const { return Slice<const u8>{ptr_, len_}; }

  // The bytes without the NUL (capacity stays length + 1) / the whole block.
  Vec<u8> into_bytes() &&;
  Vec<u8> into_bytes_with_nul() &&;
  // The block as a `Box<CStr>`, unchanged (`into_c_string` moves it back).
  boxed::Box<CStr> into_boxed_c_str() &&;
  // The bytes as a String when they are UTF-8, else the C string back with the reason.
  core::result::Result<string::String, IntoStringError> into_string() &&;

 private:
  CString(u8* p, usize len) : ptr_(p), len_(len) {}
  void release();
  friend CString into_c_string(boxed::Box<CStr> b);

  u8* ptr_;
  usize len_;  // with the NUL
};
static_assert(sizeof(CString) == 8);

class QUON_EXPORT IntoStringError {
 public:
  IntoStringError(CString inner, core::str::error::Utf8Error error)
      : inner_(::std::move(inner)), error_(error) {}
  CString into_cstring() && { return ::std::move(inner_); }
  const CString& as_cstring() const { return inner_; }
  core::str::error::Utf8Error utf8_error() const { return error_; }

 private:
  CString inner_;
  core::str::error::Utf8Error error_;
};

// `CStr::into_c_string`: the boxed C string as a `CString`, the block unchanged.
QUON_EXPORT CString into_c_string(boxed::Box<CStr> b);
// `CStr::to_owned`: a copy including the NUL. `clone_into` reuses the target's block.
QUON_EXPORT CString to_owned(CStr s);
QUON_EXPORT void clone_into(CStr s, CString* target);
// `CStr::to_string_lossy`: borrowed when the bytes before the NUL are UTF-8.
QUON_EXPORT borrow::CowStr to_string_lossy(CStr s);

// "nul byte found in provided data at position: {}".
QUON_EXPORT core::fmt::Result display_nul_error(const void* e, core::fmt::Formatter* f);
// `NulError(position, [bytes])`.
QUON_EXPORT core::fmt::Result debug_nul_error(const void* e, core::fmt::Formatter* f);
// "data provided contains an interior nul byte at pos {}" / "data provided is not nul
// terminated".
QUON_EXPORT core::fmt::Result display_from_vec_with_nul_error(const void* e, core::fmt::Formatter* f);
// "C string contained non-utf8 bytes" (padded).
QUON_EXPORT core::fmt::Result display_into_string_error(const void* e, core::fmt::Formatter* f);
// The byte-string Debug of the bytes before the NUL.
QUON_EXPORT core::fmt::Result debug_c_string(const void* c, core::fmt::Formatter* f);

}  // namespace quon::alloc::ffi::c_str

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::alloc::ffi::c_str::CString, &quon::alloc::ffi::c_str::debug_c_string)
QUON_FORMAT_TRAIT(Display, quon::alloc::ffi::c_str::NulError, &quon::alloc::ffi::c_str::display_nul_error)
QUON_FORMAT_TRAIT(Debug, quon::alloc::ffi::c_str::NulError, &quon::alloc::ffi::c_str::debug_nul_error)
