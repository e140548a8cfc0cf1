// Why bytes are not UTF-8: `Utf8Error`, the answer of validation.
//
// `valid_up_to` is the length of the longest valid prefix; `error_len` is the number of
// bytes to skip as one invalid unit (1 to 3), or absent when the input ended inside a
// sequence that more bytes could still complete. Lossy decoding and every "to text"
// conversion of the library report through it.
//
//   Utf8Error e = converts::from_utf8(bytes).err();
//   if (e.error_len.is_none()) wait_for_more_input();  // truncated at the end
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/types.h"

namespace quon::core::str::error {

struct Utf8Error {
  usize valid_up_to;
  Option<u8> error_len;
};
static_assert(sizeof(Utf8Error) == 8 && ::std::is_trivially_copyable_v<Utf8Error>);
static_assert(offsetof(Utf8Error, error_len) == 4);

// "invalid utf-8 sequence of {error_len} bytes from index {valid_up_to}", or
// "incomplete utf-8 byte sequence from index {valid_up_to}"; not padded.
QUON_EXPORT fmt::Result display_utf8_error(const void* e /* Utf8Error* */, fmt::Formatter* f);

}  // namespace quon::core::str::error
