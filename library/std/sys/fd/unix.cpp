/*
 * Wraps one file descriptor and turns each kernel answer into a Result. The lengths and slice
 * counts of reads and writes are first cut to what one call accepts, then the raw return value
 * goes through `count` or `advanced`, which split errors from byte counts. A short count is
 * therefore normal, and callers must loop for the rest. Ownership rests on the value -1, which
 * marks an object that has nothing to close.
 */
#include "std/sys/fd/unix.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/sys/pal/unix/cvt.h"

namespace quon::std::sys::fd::unix {

using pal::unix::cvt;
using std::io::Result;

namespace {
// A 3000000000-byte buffer is offered as 2147483647 bytes, so the result always fits the signed
// return type and cannot be mistaken for -1.
usize capped(usize n) { return n < READ_LIMIT ? n : READ_LIMIT; }
// Slices past the 1024th are left for the caller's next call; the kernel would refuse a longer
// list outright.
int iov_count(usize n) { return int(n < MAX_IOV ? n : MAX_IOV); }
// The cast relies on IoSlice having the same layout as iovec; the assertion below checks the size.
const iovec* iov(Slice<IoSlice> s) { return reinterpret_cast<const iovec*>(s.ptr); }
const iovec* iov(Slice<IoSliceMut> s) { return reinterpret_cast<const iovec*>(s.ptr); }
static_assert(sizeof(iovec) == sizeof(IoSlice));

Result<usize> count(ssize_t r) {
  auto c = cvt(r);
  if (c.is_err()) return Err(static_cast<std::io::Error&&>(c.err()));
  return Ok(usize(c.value()));
}
// The cursor moves only after a successful read, by exactly the bytes the kernel wrote; on an
// error it stays where it was.
Result<Unit> advanced(core::io::BorrowedCursor& cursor, ssize_t r) {
  auto c = cvt(r);
  if (c.is_err()) return Err(static_cast<std::io::Error&&>(c.err()));
  cursor.advance(usize(c.value()));
  return Ok();
}
}  // namespace

// Where wrapping -1 is reported: the descriptor module's published place.
constexpr Location MINUS_ONE_AT{Str::lit("library/std/src/sys/fd/unix"), 694, 23};

FileDesc FileDesc::from_raw_fd(i32 fd) {
  // -1 is the marker for "owns nothing", so accepting it would create an object that looks open
  // but never closes anything.
  if (fd == -1) core::panicking::panic("assertion failed: fd != -1"_s, &MINUS_ONE_AT);
  return FileDesc(fd);
}

// Resetting to -1 makes a second call do nothing, which matters because the number may by then
// belong to another open file.
void FileDesc::close_now() {
  if (fd_ != -1) (void)::close(fd_);
  fd_ = -1;
}

Result<usize> FileDesc::read(Slice<u8> buf) const { return count(::read(fd_, buf.ptr, capped(buf.len))); }

Result<Unit> FileDesc::read_buf(core::io::BorrowedCursor& cursor) const {
  return advanced(cursor, ::read(fd_, cursor.as_mut(), capped(cursor.capacity())));
}

Result<usize> FileDesc::read_vectored(Slice<IoSliceMut> bufs) const {
  return count(::readv(fd_, iov(bufs), iov_count(bufs.len)));
}

// Positional calls leave the descriptor's own offset alone, so they can be mixed with `read` and
// `seek`.
Result<usize> FileDesc::read_at(Slice<u8> buf, u64 offset) const {
  return count(::pread64(fd_, buf.ptr, capped(buf.len), off64_t(offset)));
}

Result<Unit> FileDesc::read_buf_at(core::io::BorrowedCursor& cursor, u64 offset) const {
  return advanced(cursor, ::pread64(fd_, cursor.as_mut(), capped(cursor.capacity()), off64_t(offset)));
}

Result<usize> FileDesc::read_vectored_at(Slice<IoSliceMut> bufs, u64 offset) const {
  return count(::preadv64(fd_, iov(bufs), iov_count(bufs.len), off64_t(offset)));
}

Result<usize> FileDesc::write(Slice<const u8> buf) const {
  return count(::write(fd_, buf.ptr, capped(buf.len)));
}

Result<usize> FileDesc::write_vectored(Slice<IoSlice> bufs) const {
  return count(::writev(fd_, iov(bufs), iov_count(bufs.len)));
}

// On Linux a descriptor opened for appending writes at the end of the file whatever offset is
// passed here.
Result<usize> FileDesc::write_at(Slice<const u8> buf, u64 offset) const {
  return count(::pwrite64(fd_, buf.ptr, capped(buf.len), off64_t(offset)));
}

Result<usize> FileDesc::write_vectored_at(Slice<IoSlice> bufs, u64 offset) const {
  return count(::pwritev64(fd_, iov(bufs), iov_count(bufs.len), off64_t(offset)));
}

Result<u64> FileDesc::seek(std::io::SeekFrom pos) const {
  using Kind = std::io::SeekFrom::Kind;
  // Start's unsigned offset goes to the kernel as the same 64 bits, signed.
  int whence = pos.kind == Kind::Start ? SEEK_SET : pos.kind == Kind::End ? SEEK_END : SEEK_CUR;
  auto r = cvt(::lseek64(fd_, off64_t(pos.bits), whence));
  if (r.is_err()) return Err(static_cast<std::io::Error&&>(r.err()));
  return Ok(u64(r.value()));
}

Result<Unit> FileDesc::set_cloexec() const {
  // Reading the flags first keeps the other bits and saves the second call when the flag is
  // already set.
  auto flags = cvt(::fcntl(fd_, F_GETFD));
  if (flags.is_err()) return Err(static_cast<std::io::Error&&>(flags.err()));
  if ((flags.value() & FD_CLOEXEC) != 0) return Ok();
  auto set = cvt(::fcntl(fd_, F_SETFD, flags.value() | FD_CLOEXEC));
  if (set.is_err()) return Err(static_cast<std::io::Error&&>(set.err()));
  return Ok();
}

Result<Unit> FileDesc::set_nonblocking(bool nonblocking) const {
  // FIONBIO takes a pointer to an int and sets or clears the mode in one call. The mode belongs to
  // the open file description, so duplicates of this descriptor change with it.
  int v = nonblocking ? 1 : 0;
  auto r = cvt(::ioctl(fd_, FIONBIO, &v));
  if (r.is_err()) return Err(static_cast<std::io::Error&&>(r.err()));
  return Ok();
}

Result<FileDesc> FileDesc::try_clone() const {
  // Lowest number 3: a copy never lands on a standard descriptor that happens to be closed.
  auto r = cvt(::fcntl(fd_, F_DUPFD_CLOEXEC, 3));
  if (r.is_err()) return Err(static_cast<std::io::Error&&>(r.err()));
  return Ok(FileDesc(r.value()));
}

namespace {
core::fmt::Result debug_owned_fd(const void* fd, core::fmt::Formatter* f) {
  core::fmt::DebugRef n{const_cast<void*>(fd), &core::panicking::debug_vtable_of<i32, core::fmt::num::debug_i32>};
  return f->debug_struct_field1_finish("OwnedFd"_s, "fd"_s, n);
}
}  // namespace

core::fmt::Result debug_file_desc(const void* fd, core::fmt::Formatter* f) {
  // The number is copied to a local that outlives the formatting call, since the DebugRef only
  // points at it.
  i32 raw = static_cast<const FileDesc*>(fd)->as_raw_fd();
  core::fmt::DebugRef owned{&raw, &core::panicking::debug_vtable_of<i32, debug_owned_fd>};
  return f->debug_tuple_field1_finish("FileDesc"_s, owned);
}

}  // namespace quon::std::sys::fd::unix
