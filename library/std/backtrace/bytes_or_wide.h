// A source file name as the debugging information gives it: bytes on this platform. The
// wide form exists for the shape of the interface and always prints as "<unknown>".
// Borrowed: the bytes belong to whoever made the value.
//
//   BytesOrWide file = BytesOrWide::from_bytes(Slice<const u8>{p, n});
//   FormatArgument a = FormatArgument::from_value(&file, &debug_bytes_or_wide);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::std::backtrace {

struct BytesOrWide {
  enum class Kind : u8 { Bytes, Wide };
  Kind kind;
  Slice<const u8> bytes;   // Bytes
  Slice<const u16> wide;   // Wide

  static BytesOrWide from_bytes(Slice<const u8> b) { return BytesOrWide{Kind::Bytes, b, {nullptr, 0}}; }
  static BytesOrWide from_wide(Slice<const u16> w) { return BytesOrWide{Kind::Wide, {nullptr, 0}, w}; }
};

// Debug: the name as a short backtrace prints it ("./" + the part under the current
// directory, read afresh, when it lies there), with no quotes.
QUON_EXPORT core::fmt::Result debug_bytes_or_wide(const void* b /* BytesOrWide* */,
                                                  core::fmt::Formatter* f);

}  // namespace quon::std::backtrace
