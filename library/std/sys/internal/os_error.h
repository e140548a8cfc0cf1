// An OS error number as the I/O error's Display prints it, for the OS layer's own panic
// messages: "<text> (os error <n>)", the text from `pal::unix::os::error_string`. The I/O
// error's Display lives above the OS layer, which may not call up into it; the panics that
// the OS layer raises itself (alternate-stack set-up, a failed thread join) print the same
// words through this record.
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
