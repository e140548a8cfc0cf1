#include "std/sys/stdio/unix.h"

#include <errno.h>
#include <unistd.h>

#include "core/fmt/write.h"

namespace quon::std::sys::stdio::unix {

namespace {
// Larger single transfers are refused by some file systems; longer texts go out in
// several calls.
constexpr usize MAX_WRITE = 0x7fffffff;
// The kernel accepted nothing: "failed to write whole buffer".
constexpr i32 WRITE_ZERO = -1;
}  // namespace

i32 Stderr::write_all(const char* data, usize len) {
  while (len > 0) {
    ssize_t n = ::write(2, data, len < MAX_WRITE ? len : MAX_WRITE);
    if (n == -1) {
      int e = errno;
      if (e == EINTR) continue;
      return e;
    }
    if (n == 0) return WRITE_ZERO;
    data += n;
    len -= usize(n);
  }
  return 0;
}

core::fmt::Result Stderr::write_str(Str s) {
  return write_all(s.ptr, s.len) == 0 ? core::fmt::Result::Ok : core::fmt::Result::Err;
}

bool Stderr::write_fmt(const core::fmt::Arguments* args) {
  return core::fmt::write(as_write(), args) == core::fmt::Result::Ok;
}

core::fmt::WriteRef Stderr::as_write() { return core::fmt::as_write(*this); }

}  // namespace quon::std::sys::stdio::unix
