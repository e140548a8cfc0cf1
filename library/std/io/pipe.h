// Anonymous pipes: `pipe()` gives the reading and the writing end, each owning its
// descriptor (close-on-exec from birth).
//
//   io::Result<Pipe> p = io::pipe::pipe();
//   write::write_all(p.value().writer, bytes);   read::read_to_end(p.value().reader, v);
#pragma once

#include "core/result.h"
#include "std/io/error.h"
#include "std/sys/fd/unix.h"
#include "std/sys/pipe/unix.h"

namespace quon::std::io::pipe {

using sys::fd::unix::FileDesc;
using sys::fd::unix::IoSlice;
using sys::fd::unix::IoSliceMut;

// The reading end. It keeps no buffer of its own, so each read goes straight to the descriptor it
// owns.
class PipeReader {
 public:
  explicit PipeReader(FileDesc fd) : fd_(static_cast<FileDesc&&>(fd)) {}
  Result<usize> read(Slice<u8> buf) { return fd_.read(buf); }
  Result<Unit> read_buf(core::io::BorrowedCursor& c) { return fd_.read_buf(c); }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) { return fd_.read_vectored(bufs); }
  // The clone owns a second descriptor for the same pipe, so bytes read through one are gone for
  // the other.
  Result<PipeReader> try_clone() const {
    auto c = fd_.try_clone();
    if (c.is_err()) return Err(static_cast<Error&&>(c.err()));
    return Ok(PipeReader(static_cast<FileDesc&&>(c.value())));
  }
  // The number is only lent: `fd_` still owns the descriptor, so the caller must not close it.
  i32 as_raw_fd() const { return fd_.as_raw_fd(); }
  FileDesc& as_inner() { return fd_; }

 private:
  FileDesc fd_;
};

class PipeWriter {
 public:
  explicit PipeWriter(FileDesc fd) : fd_(static_cast<FileDesc&&>(fd)) {}
  // The count returned may be less than `buf.len`; a caller that needs everything sent must loop
  // on the rest.
  Result<usize> write(Slice<const u8> buf) { return fd_.write(buf); }
  Result<usize> write_vectored(Slice<IoSlice> bufs) { return fd_.write_vectored(bufs); }
  static constexpr bool is_write_vectored() { return true; }
  // Nothing is buffered here, so there is nothing to push out; success does not mean a reader has
  // taken the bytes.
  Result<Unit> flush() { return Ok(); }
  // Every clone keeps the pipe open for writing: a reader sees end of file only after the last
  // writing descriptor is closed.
  Result<PipeWriter> try_clone() const {
    auto c = fd_.try_clone();
    if (c.is_err()) return Err(static_cast<Error&&>(c.err()));
    return Ok(PipeWriter(static_cast<FileDesc&&>(c.value())));
  }
  i32 as_raw_fd() const { return fd_.as_raw_fd(); }
  FileDesc& as_inner() { return fd_; }

 private:
  FileDesc fd_;
};

struct Pipe {
  PipeReader reader;
  PipeWriter writer;
};

// Both ends are moved out of the result, giving each descriptor a single owner. On failure the
// error is moved too, since `Error` cannot be copied.
inline Result<Pipe> pipe() {
  auto p = sys::pipe::unix::anon_pipe();
  if (p.is_err()) return Err(static_cast<Error&&>(p.err()));
  return Ok(Pipe{PipeReader(static_cast<FileDesc&&>(p.value().read)),
                 PipeWriter(static_cast<FileDesc&&>(p.value().write))});
}

}  // namespace quon::std::io::pipe
