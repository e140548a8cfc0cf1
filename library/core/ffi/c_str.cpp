/*
 * Builds CStr views by looking for the first NUL, and formats them and their two error types. The
 * constructors copy nothing: a view points into the caller's memory, which must outlive it. The
 * stored length counts the NUL, and to_bytes takes it off again before the UTF-8 check and the
 * Debug output.
 */
#include "core/ffi/c_str.h"

#include "core/bstr.h"
#include "core/fmt/builders.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/slice/memchr.h"
#include "core/str/converts.h"

namespace quon::core::ffi::c_str {

Result<CStr, FromBytesWithNulError> CStr::from_bytes_with_nul(Slice<const u8> bytes) {
  Option<usize> nul = slice::memchr::memchr(0, bytes);
  // Empty input ends here too, as it holds no NUL.
  if (nul.is_none())
    return Err(FromBytesWithNulError{FromBytesWithNulError::Kind::NotNulTerminated, 0});
  // The first NUL must be the last byte. For the five bytes a b NUL c NUL the search gives 2, and
  // 2 + 1 is not 5, so the error carries position 2.
  if (*nul + 1 != bytes.len)
    return Err(FromBytesWithNulError{FromBytesWithNulError::Kind::InteriorNul, *nul});
  return Ok(CStr(bytes));
}

Result<CStr, FromBytesUntilNulError> CStr::from_bytes_until_nul(Slice<const u8> bytes) {
  Option<usize> nul = slice::memchr::memchr(0, bytes);
  if (nul.is_none()) return Err(FromBytesUntilNulError{});
  // The + 1 keeps the NUL in the view; bytes after it are ignored.
  return Ok(CStr(Slice<const u8>{bytes.ptr, *nul + 1}));
}

CStr CStr::from_ptr(const char* p) {
  // The scan has no bound, so p must point to memory that holds a NUL. An empty string gives n = 0
  // and a view of length 1.
  usize n = 0;
  while (p[n] != 0) ++n;
  return CStr(Slice<const u8>{reinterpret_cast<const u8*>(p), n + 1});
}

Result<Str, str::error::Utf8Error> CStr::to_str() const {
  return str::converts::from_utf8(to_bytes());
}

fmt::Result debug_c_str(const void* c, fmt::Formatter* f) {
  bstr::ByteStr b{static_cast<const CStr*>(c)->to_bytes()};
  return bstr::debug_byte_str(&b, f);
}

fmt::Result display_from_bytes_with_nul_error(const void* e, fmt::Formatter* f) {
  const FromBytesWithNulError* err = static_cast<const FromBytesWithNulError*>(e);
  if (err->kind == FromBytesWithNulError::Kind::NotNulTerminated)
    return f->write_str("data provided is not nul terminated"_s);
  fmt::format_args::Args<"data provided contains an interior nul byte at byte position {}"> m{
      fmt::format_args::arg(&err->position, fmt::num::display_usize)};
  return f->write_fmt(m.get());
}

fmt::Result debug_from_bytes_with_nul_error(const void* e, fmt::Formatter* f) {
  const FromBytesWithNulError* err = static_cast<const FromBytesWithNulError*>(e);
  if (err->kind == FromBytesWithNulError::Kind::NotNulTerminated)
    return f->write_str("NotNulTerminated"_s);
  return f->debug_struct_field1_finish("InteriorNul"_s, "position"_s,
                                       fmt::debug_ref<fmt::num::debug_usize>(&err->position));
}

fmt::Result debug_from_bytes_until_nul_error(const void*, fmt::Formatter* f) {
  return f->debug_struct("FromBytesUntilNulError"_s).finish();
}

fmt::Result display_from_bytes_until_nul_error(const void*, fmt::Formatter* f) {
  return f->pad("data provided does not contain a nul"_s);
}

}  // namespace quon::core::ffi::c_str
