#include "std/sys/pal/unix/fatal.h"

#include "std/sys/pal/unix/abort.h"
#include "std/sys/stdio/unix.h"

namespace quon::std::sys::pal::unix::fatal {

// Whatever the write reports is dropped: standard error may be the very thing that is
// broken, and the process ends either way.
void rtabort_fmt(const core::fmt::Arguments* text) {
  stdio::unix::Stderr err;
  (void)err.write_fmt(text);
  abort_internal();
}

void rtabort_literal(Str text) {
  stdio::unix::Stderr err;
  (void)err.write_all(text.ptr, text.len);
  abort_internal();
}

}  // namespace quon::std::sys::pal::unix::fatal
