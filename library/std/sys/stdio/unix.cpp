#include "std/sys/stdio/unix.h"

#include "core/fmt/write.h"
#include "std/sys/fd/unix.h"

namespace quon::std::sys::stdio::unix {

namespace {
// The kernel accepted nothing: "failed to write whole buffer".
constexpr i32 WRITE_ZERO = -1;
constexpr i32 STDERR_FILENO = 2;

// Descriptor 2 through the descriptor code, borrowed: it is given back, never closed.
struct BorrowedStderr {
  fd::unix::FileDesc fd = fd::unix::FileDesc::from_raw_fd(STDERR_FILENO);
  ~BorrowedStderr() { (void)fd.into_raw_fd(); }
};
}  // namespace

i32 Stderr::write_all(const char* data, usize len) {
  BorrowedStderr err;
  while (len > 0) {
    // One call is capped by the descriptor code; longer texts go out in several calls.
    std::io::Result<usize> n = err.fd.write(Slice<const u8>{reinterpret_cast<const u8*>(data), len});
    if (n.is_err()) {
      if (n.err().is_interrupted()) continue;
      return *n.err().raw_os_error();
    }
    if (n.value() == 0) return WRITE_ZERO;
    data += n.value();
    len -= n.value();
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
