/*
 * Writes a byte slice in escaped form, passing unescaped stretches through whole and stopping at
 * the first write error.
 */
#include "core/slice/ascii.h"

#include "core/ascii.h"

namespace quon::core::slice::ascii {

fmt::Result display_escape_ascii(const void* e, fmt::Formatter* f) {
  Slice<const u8> b = static_cast<const EscapeAscii*>(e)->bytes;
  usize run = 0;
  for (usize i = 0; i < b.len; ++i) {
    if (!(core::ascii::ASCII_ESCAPE_TABLE[b.ptr[i]] & core::ascii::ESCAPE_BIT)) continue;
    // For 61 00 5C, "a" goes out at i = 1; at i = 2 run is already 2, so no empty write happens.
    if (i > run && f->write_str(Str{reinterpret_cast<const char*>(b.ptr + run), i - run}) != fmt::Result::Ok)
      return fmt::Result::Err;
    if (core::ascii::escape_default(b.ptr[i]).inner().write_to(f) != fmt::Result::Ok)
      return fmt::Result::Err;
    run = i + 1;
  }
  if (b.len > run) return f->write_str(Str{reinterpret_cast<const char*>(b.ptr + run), b.len - run});
  return fmt::Result::Ok;
}

}  // namespace quon::core::slice::ascii
