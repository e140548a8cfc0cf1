/*
 * Formats an error number by fetching its text first, then writing text and number through one
 * nested format call.
 */
#include "std/sys/internal/os_error.h"

#include "alloc/string.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "std/sys/pal/unix/os.h"

namespace quon::std::sys::internal::os_error {

core::fmt::Result display_os_error(const void* self, core::fmt::Formatter* f) {
  using core::fmt::format_args::arg;
  using core::fmt::format_args::Args;
  int code = static_cast<const OsError*>(self)->code;
  alloc::string::String message = pal::unix::os::error_string(code);
  // The arguments point at `message` and `code`, so both locals must outlive the write.
  Args<"{} (os error {})"> m{arg(&message, alloc::string::display_string),
                             arg(&code, core::fmt::num::display_i32)};
  return f->write_fmt(m.get());
}

}  // namespace quon::std::sys::internal::os_error
