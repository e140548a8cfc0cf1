/*
 * Routes each standard stream call through a temporary descriptor object that lets go of the
 * number afterwards. The stream types hold no state here, so separate instances act on the same
 * three descriptors. Formatted output runs from write_fmt through the fmt writer into write_str
 * and on to write_all, which loops until the text is out or an error ends it.
 */
#include "std/sys/stdio/unix.h"

#include <errno.h>
#include <unistd.h>

#include "core/fmt/write.h"
#include "std/sys/fd/unix.h"

namespace quon::std::sys::stdio::unix {

namespace {
// The kernel accepted nothing: "failed to write whole buffer".
constexpr i32 WRITE_ZERO = -1;
constexpr i32 STDIN_FILENO_ = 0;
constexpr i32 STDOUT_FILENO_ = 1;
constexpr i32 STDERR_FILENO_ = 2;

// A standard descriptor through the descriptor code, borrowed: given back, never closed.
struct Borrowed {
  fd::unix::FileDesc fd;
  explicit Borrowed(i32 n) : fd(fd::unix::FileDesc::from_raw_fd(n)) {}
  // The member's destructor runs after this body, so by then fd no longer owns the number.
  ~Borrowed() { (void)fd.into_raw_fd(); }
};
}  // namespace

bool is_ebadf(const std::io::Error& e) {
  Option<i32> code = e.raw_os_error();
  return code.is_some() && *code == EBADF;
}

// isatty gives 0 for a failure as well, so a closed descriptor counts as no terminal.
bool is_terminal(i32 fd) { return ::isatty(fd) == 1; }

std::io::Result<usize> Stdin::read(Slice<u8> buf) { return Borrowed(STDIN_FILENO_).fd.read(buf); }
std::io::Result<Unit> Stdin::read_buf(core::io::BorrowedCursor& cursor) {
  return Borrowed(STDIN_FILENO_).fd.read_buf(cursor);
}
std::io::Result<usize> Stdin::read_vectored(Slice<IoSliceMut> bufs) {
  return Borrowed(STDIN_FILENO_).fd.read_vectored(bufs);
}

std::io::Result<usize> Stdout::write(Slice<const u8> buf) { return Borrowed(STDOUT_FILENO_).fd.write(buf); }
std::io::Result<usize> Stdout::write_vectored(Slice<IoSlice> bufs) {
  return Borrowed(STDOUT_FILENO_).fd.write_vectored(bufs);
}

std::io::Result<usize> Stderr::write(Slice<const u8> buf) { return Borrowed(STDERR_FILENO_).fd.write(buf); }
std::io::Result<usize> Stderr::write_vectored(Slice<IoSlice> bufs) {
  return Borrowed(STDERR_FILENO_).fd.write_vectored(bufs);
}

i32 Stderr::write_all(const char* data, usize len) {
  Borrowed err(STDERR_FILENO_);
  while (len > 0) {
    // One call is capped by the descriptor code; longer texts go out in several calls.
    std::io::Result<usize> n = err.fd.write(Slice<const u8>{reinterpret_cast<const u8*>(data), len});
    if (n.is_err()) {
      // An interrupted call wrote nothing, so data and len stay as they are for the retry.
      if (n.err().is_interrupted()) continue;
      return *n.err().raw_os_error();
    }
    if (n.value() == 0) return WRITE_ZERO;
    // If 4 of 10 bytes were taken, the next call starts at the fifth with 6 left.
    data += n.value();
    len -= n.value();
  }
  return 0;
}

// On failure, part of the text may already be out; the count is not reported.
core::fmt::Result Stderr::write_str(Str s) {
  return write_all(s.ptr, s.len) == 0 ? core::fmt::Result::Ok : core::fmt::Result::Err;
}

bool Stderr::write_fmt(const core::fmt::Arguments* args) {
  return core::fmt::write(as_write(), args) == core::fmt::Result::Ok;
}

core::fmt::WriteRef Stderr::as_write() { return core::fmt::as_write(*this); }

}  // namespace quon::std::sys::stdio::unix
