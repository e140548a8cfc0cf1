// `CStr`: a borrowed C string, bytes whose last byte is the only NUL among them.
//
// The length of a `CStr` includes its NUL; `to_bytes` leaves it off. Views are made from
// bytes that must end in their only NUL (`from_bytes_with_nul`), from the bytes up to the
// first NUL (`from_bytes_until_nul`) or from a pointer to NUL-terminated memory
// (`from_ptr`). Every check is one byte search for the first NUL.
//
//   auto r = CStr::from_bytes_with_nul(Slice<const u8>{p, n});
//   if (r.is_ok()) kernel_call(r.value().as_ptr());
#pragma once

#include "core/fmt/traits.h"
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/str/error.h"
#include "core/types.h"

namespace quon::core::ffi::c_str {

// Why bytes are not a C string with its NUL at the end.
struct FromBytesWithNulError {
  enum class Kind : u8 { InteriorNul, NotNulTerminated };
  Kind kind;
  usize position;  // of the interior NUL
};
// The bytes hold no NUL at all.
struct FromBytesUntilNulError {};

class CStr {
 public:
  // Bytes whose first NUL is their last byte.
  QUON_EXPORT static Result<CStr, FromBytesWithNulError> from_bytes_with_nul(Slice<const u8> bytes);
  // The bytes up to and including the first NUL.
  QUON_EXPORT static Result<CStr, FromBytesUntilNulError> from_bytes_until_nul(Slice<const u8> bytes);
  // The caller vouches for the bytes (NUL last, none before).
  static constexpr CStr from_bytes_with_nul_unchecked(Slice<const u8> bytes) { return CStr(bytes); }
  // NUL-terminated memory at p.
  QUON_EXPORT static CStr from_ptr(const char* p);

  const char* as_ptr() const { return reinterpret_cast<const char*>(bytes_.ptr); }
  // Without the NUL / with it.
  Slice<const u8> to_bytes() const { return Slice<const u8>{bytes_.ptr, bytes_.len - 1}; }
  Slice<const u8> to_bytes_with_nul() const { return bytes_; }
  usize count_bytes() const { return bytes_.len - 1; }
  bool is_empty() const { return bytes_.len == 1; }
  // The bytes before the NUL as text, if they are UTF-8.
  QUON_EXPORT Result<Str, str::error::Utf8Error> to_str() const;

 private:
  explicit constexpr CStr(Slice<const u8> b) : bytes_(b) {}
  Slice<const u8> bytes_;
};
static_assert(sizeof(CStr) == 8 && ::std::is_trivially_copyable_v<CStr>);

// Debug: the byte-string Debug of the bytes before the NUL.
QUON_EXPORT fmt::Result debug_c_str(const void* c /* CStr* */, fmt::Formatter* f);
// "data provided contains an interior nul byte at byte position {}" / "data provided is not
// nul terminated" (not padded).
QUON_EXPORT fmt::Result display_from_bytes_with_nul_error(const void* e, fmt::Formatter* f);
// Debug, the shapes of the two cases and of the field-less error: "InteriorNul { position:
// 3 }", "NotNulTerminated", "FromBytesUntilNulError".
QUON_EXPORT fmt::Result debug_from_bytes_with_nul_error(const void* e, fmt::Formatter* f);
QUON_EXPORT fmt::Result debug_from_bytes_until_nul_error(const void* e, fmt::Formatter* f);
// "data provided does not contain a nul" (padded).
QUON_EXPORT fmt::Result display_from_bytes_until_nul_error(const void* e, fmt::Formatter* f);

}  // namespace quon::core::ffi::c_str

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::core::ffi::c_str::CStr, &quon::core::ffi::c_str::debug_c_str)
QUON_FORMAT_TRAIT(Display, quon::core::ffi::c_str::FromBytesWithNulError, &quon::core::ffi::c_str::display_from_bytes_with_nul_error)
QUON_FORMAT_TRAIT(Debug, quon::core::ffi::c_str::FromBytesWithNulError, &quon::core::ffi::c_str::debug_from_bytes_with_nul_error)
QUON_FORMAT_TRAIT(Display, quon::core::ffi::c_str::FromBytesUntilNulError, &quon::core::ffi::c_str::display_from_bytes_until_nul_error)
QUON_FORMAT_TRAIT(Debug, quon::core::ffi::c_str::FromBytesUntilNulError, &quon::core::ffi::c_str::debug_from_bytes_until_nul_error)
