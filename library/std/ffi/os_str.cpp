/*
 * Checks platform bytes as UTF-8, makes ASCII case-mapped copies and formats bytes that need not
 * be valid text. The formatters take untyped pointers, so each must be given its own string type.
 * The owned-string pair borrows an `OsStr` and forwards to the borrowed pair.
 */
#include "std/ffi/os_str.h"

#include "core/fmt/write.h"
#include "core/str/converts.h"
#include "core/str/lossy.h"

namespace quon::std::ffi::os_str {

namespace {

OsString map_ascii(core::slice::Slice<const u8> b, u8 from, u8 to) {
  alloc::vec::Vec<u8> v = alloc::vec::Vec<u8>::with_capacity(b.len);
  v.extend_from_slice(b);
  // Flipping bit 0x20 swaps ASCII case, 'A' 0x41 to 0x61; bytes from 0x80 up match neither range,
  // so multi-byte UTF-8 survives.
  for (u8& c : v)
    if (c >= from && c <= to) c ^= 0x20;
  return OsString(::std::move(v));
}

}  // namespace

core::result::Result<Str, core::str::error::Utf8Error> OsStr::to_str() const {
  return core::str::converts::from_utf8(as_bytes());
}

OsString OsStr::to_ascii_lowercase() const { return map_ascii(as_bytes(), 'A', 'Z'); }
OsString OsStr::to_ascii_uppercase() const { return map_ascii(as_bytes(), 'a', 'z'); }

core::fmt::WriteRef OsString::as_write() { return core::fmt::as_write(*this); }

core::fmt::Result display_os_str(const void* s, core::fmt::Formatter* f) {
  using core::fmt::Result;
  core::slice::Slice<const u8> b = static_cast<const OsStr*>(s)->as_bytes();
  // Goes through `pad` so that a requested width is still filled.
  if (b.len == 0) return f->pad(""_s);
  core::str::lossy::Utf8Chunks chunks(b);
  while (Option<core::str::lossy::Utf8Chunk> c = chunks.next()) {
    // Wholly valid input ends here on its first chunk, so padding sees all of it; "a", 0xFF, "b"
    // pads only "b".
    if (c->invalid.is_empty()) return f->pad(c->valid);  // the last chunk
    if (f->write_str(c->valid) != Result::Ok) return Result::Err;
    if (f->write_char(0xFFFD) != Result::Ok) return Result::Err;
  }
  return Result::Ok;
}

core::fmt::Result debug_os_str(const void* s, core::fmt::Formatter* f) {
  core::str::lossy::Debug d{static_cast<const OsStr*>(s)->as_bytes()};
  return core::str::lossy::debug_lossy(&d, f);
}

core::fmt::Result display_os_string(const void* s, core::fmt::Formatter* f) {
  OsStr v = static_cast<const OsString*>(s)->as_os_str();
  return display_os_str(&v, f);
}

core::fmt::Result debug_os_string(const void* s, core::fmt::Formatter* f) {
  OsStr v = static_cast<const OsString*>(s)->as_os_str();
  return debug_os_str(&v, f);
}

}  // namespace quon::std::ffi::os_str
