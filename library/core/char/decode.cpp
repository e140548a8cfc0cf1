/*
 * Displays an unpaired surrogate in hexadecimal.
 */
#include "core/char/decode.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"

namespace quon::core::char_::decode {

fmt::Result display_decode_utf16_error(const void* e, fmt::Formatter* f) {
  // Copied into a u32 because lower_hex_u32 is handed an address and the field is two bytes wide.
  u32 code = static_cast<const DecodeUtf16Error*>(e)->code;
  fmt::format_args::Args<"unpaired surrogate found: {:x}"> m{
      fmt::format_args::arg(&code, fmt::num::lower_hex_u32)};
  return f->write_fmt(m.get());
}

}  // namespace quon::core::char_::decode
