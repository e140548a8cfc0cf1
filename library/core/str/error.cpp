/*
 * Turns a validation error into one of two messages, chosen by whether an invalid length is
 * present, and returns the formatter's result.
 */
#include "core/str/error.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"

namespace quon::core::str::error {

using fmt::format_args::arg;
using fmt::format_args::Args;

fmt::Result display_utf8_error(const void* e, fmt::Formatter* f) {
  const Utf8Error* err = static_cast<const Utf8Error*>(e);
  if (err->error_len.is_some()) {
    // The length is a u8, so it is widened into a local whose address display_u32 can read.
    u32 n = *err->error_len;
    Args<"invalid utf-8 sequence of {} bytes from index {}"> m{
        arg(&n, fmt::num::display_u32), arg(&err->valid_up_to, fmt::num::display_usize)};
    return f->write_fmt(m.get());
  }
  Args<"incomplete utf-8 byte sequence from index {}"> m{
      arg(&err->valid_up_to, fmt::num::display_usize)};
  return f->write_fmt(m.get());
}

}  // namespace quon::core::str::error
