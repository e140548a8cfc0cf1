#include "std/rt/fatal.h"

#include "std/process.h"
#include "std/sys/stdio/unix.h"

namespace quon::std::rt {

// Whatever the write reports is dropped: standard error may be the very thing that is
// broken, and the process ends either way.
void rtabort_fmt(const core::fmt::Arguments* text) {
  sys::stdio::unix::Stderr err;
  (void)err.write_fmt(text);
  process::abort();
}

void rtabort_literal(Str text) {
  sys::stdio::unix::Stderr err;
  (void)err.write_all(text.ptr, text.len);
  process::abort();
}

}  // namespace quon::std::rt
