// An OS error number in its display form, "<text> (os error <n>)", the text from
// `pal::unix::os::error_string`: the I/O error's Display of an OS error, and the panics the
// OS layer raises itself (alternate-stack set-up, a failed thread join), which may not call
// up into `std::io`. Written nested, so a caller's width and precision apply to neither part.
//
//   Args<"failed to join thread: {}"> m{arg(&OsError{code}, display_os_error)};
#pragma once

#include "core/fmt/formatter.h"

namespace quon::std::sys::internal::os_error {

struct OsError {
  int code;
};

core::fmt::Result display_os_error(const void* self /* OsError* */, core::fmt::Formatter* f);

}  // namespace quon::std::sys::internal::os_error
