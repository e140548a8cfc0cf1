// The operating-system side of the standard streams: descriptors 0, 1 and 2, borrowed for
// each call through the descriptor code (given back, never closed), with no buffer, no lock
// and no allocation. Errors come back raw; the closed-descriptor rule is the standard
// streams' (`std::io::stdio`), not this layer's.
//
// `Stderr` is also the raw standard-error writer: fatal runtime errors, the default panic
// hook and allocation failure use its `write_all`/`write_fmt`, so it must work when the heap,
// the stream locks or the panic machinery are broken.
//
//   std::sys::stdio::unix::Stderr err;
//   err.write_fmt(&args);   // errors are the caller's to ignore
//   io::Result<usize> n = std::sys::stdio::unix::Stdout{}.write(bytes);
#pragma once

#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/io/borrowed_buf.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/io/io_slice/iovec.h"

namespace quon::std::sys::stdio::unix {

using io::io_slice::iovec::IoSlice;
using io::io_slice::iovec::IoSliceMut;

// The standard input's buffer.
inline constexpr usize STDIN_BUF_SIZE = 8192;

// The error a call on a closed standard descriptor gives (EBADF).
bool is_ebadf(const std::io::Error& e);

// glibc's answer for the descriptor: a terminal or not.
bool is_terminal(i32 fd);

struct Stdin {
  std::io::Result<usize> read(Slice<u8> buf);
  std::io::Result<Unit> read_buf(core::io::BorrowedCursor& cursor);
  std::io::Result<usize> read_vectored(Slice<IoSliceMut> bufs);
  static constexpr bool is_read_vectored() { return true; }
};

struct Stdout {
  std::io::Result<usize> write(Slice<const u8> buf);
  std::io::Result<usize> write_vectored(Slice<IoSlice> bufs);
  static constexpr bool is_write_vectored() { return true; }
  // Nothing is buffered here.
  std::io::Result<Unit> flush() { return Ok(); }
};

struct Stderr {
  std::io::Result<usize> write(Slice<const u8> buf);
  std::io::Result<usize> write_vectored(Slice<IoSlice> bufs);
  static constexpr bool is_write_vectored() { return true; }
  std::io::Result<Unit> flush() { return Ok(); }

  // The raw writer's side.
  // Writes all of [data, data+len): EINTR retries, 0 is the write-zero error, any other
  // error stops. Returns 0 on success, else the errno value (-1 for write-zero).
  i32 write_all(const char* data, usize len);
  // Formats into descriptor 2 through `write_all`; true when everything was written.
  bool write_fmt(const core::fmt::Arguments* args);
  // The `core::fmt::Write` side: `write_all` with the error reduced to fmt's failure.
  core::fmt::Result write_str(Str s);
  core::fmt::WriteRef as_write();
};

}  // namespace quon::std::sys::stdio::unix
