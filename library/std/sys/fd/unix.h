// `FileDesc`: owns one open descriptor and makes the descriptor-level calls every file,
// pipe, socket and standard stream sits on.
//
// Each operation is one system call: no retry on EINTR (the loops above retry), -1 becomes
// the thread's errno. Single counts are capped at `READ_LIMIT`, vectored calls pass at most
// `MAX_IOV` slices, positional calls take the full 64-bit offset. Duplicates are
// close-on-exec and never 0 to 2. The destructor closes the descriptor and ignores the
// result; a descriptor of -1 is refused at construction. `seek` is one `lseek64` with the
// full 64-bit offset.
//
//   FileDesc fd = FileDesc::from_raw_fd(raw);
//   io::Result<usize> n = fd.read(Slice<u8>{buf, sizeof buf});
//   io::Result<FileDesc> copy = fd.try_clone();
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/io/borrowed_buf.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/io/seek.h"
#include "std/sys/io/io_slice/iovec.h"

namespace quon::std::sys::fd::unix {

using io::io_slice::iovec::IoSlice;
using io::io_slice::iovec::IoSliceMut;

// The largest count one read or write passes (the largest signed size on this platform).
inline constexpr usize READ_LIMIT = 0x7fffffff;
// The largest number of slices one vectored call passes.
inline constexpr usize MAX_IOV = 1024;

class QUON_EXPORT FileDesc {
 public:
  // Takes ownership of `fd`, which must not be -1.
  static FileDesc from_raw_fd(i32 fd);
  FileDesc(FileDesc&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FileDesc& operator=(FileDesc&& o) noexcept {
    if (this != &o) {
      close_now();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  FileDesc(const FileDesc&) = delete;
  FileDesc& operator=(const FileDesc&) = delete;
  // The test is inline so that a descriptor given up (`into_raw_fd`) costs no call.
  ~FileDesc() {
    if (fd_ != -1) close_now();
  }

  i32 as_raw_fd() const { return fd_; }
  // Gives the descriptor up without closing it.
  i32 into_raw_fd() {
    i32 fd = fd_;
    fd_ = -1;
    return fd;
  }

  std::io::Result<usize> read(Slice<u8> buf) const;
  std::io::Result<Unit> read_buf(core::io::BorrowedCursor& cursor) const;
  std::io::Result<usize> read_vectored(Slice<IoSliceMut> bufs) const;
  std::io::Result<usize> read_at(Slice<u8> buf, u64 offset) const;
  std::io::Result<Unit> read_buf_at(core::io::BorrowedCursor& cursor, u64 offset) const;
  std::io::Result<usize> read_vectored_at(Slice<IoSliceMut> bufs, u64 offset) const;
  std::io::Result<usize> write(Slice<const u8> buf) const;
  std::io::Result<usize> write_vectored(Slice<IoSlice> bufs) const;
  std::io::Result<usize> write_at(Slice<const u8> buf, u64 offset) const;
  std::io::Result<usize> write_vectored_at(Slice<IoSlice> bufs, u64 offset) const;
  static constexpr bool is_write_vectored() { return true; }
  static constexpr bool is_read_vectored() { return true; }
  // Moves the descriptor's offset; the new offset from the start.
  std::io::Result<u64> seek(std::io::SeekFrom pos) const;

  std::io::Result<Unit> set_cloexec() const;
  std::io::Result<Unit> set_nonblocking(bool nonblocking) const;
  std::io::Result<FileDesc> try_clone() const;

 private:
  explicit FileDesc(i32 fd) : fd_(fd) {}
  void close_now();
  i32 fd_;
};
static_assert(sizeof(FileDesc) == 4);

// Debug: "FileDesc(OwnedFd { fd: 3 })".
QUON_EXPORT core::fmt::Result debug_file_desc(const void* fd /* FileDesc* */, core::fmt::Formatter* f);

}  // namespace quon::std::sys::fd::unix
