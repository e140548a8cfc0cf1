/*
 * Moves bytes between two descriptors without a user-space buffer. `copy_fds` classifies both
 * ends, then tries `copy_file_range`, `sendfile64` and `splice` in that order, each only where the
 * pair fits. An ended or failed attempt stops the chain, while a fallback hands over to the next
 * step with its byte count kept. Offsets are passed as null, so the kernel advances the
 * descriptors' own positions and each attempt resumes where the previous one stopped.
 */
#include "std/sys/kernel_copy/linux.h"

#include <errno.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <fcntl.h>

#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/sys/pal/unix/weak.h"

namespace quon::std::sys::kernel_copy::linux {

constinit ::std::atomic<u8> HAS_COPY_FILE_RANGE{NOT_PROBED};
// This flag and the next start true; `sendfile_splice` clears one on a refusal and never sets it
// again.
constinit ::std::atomic<bool> HAS_SENDFILE{true};
constinit ::std::atomic<bool> HAS_SPLICE{true};

namespace {

constexpr u64 COPY_FILE_RANGE_CHUNK = 1073741824;
// Like the limit above, this stays below 2^31, so the count one call returns fits a 32-bit
// `ssize_t`.
constexpr u64 SENDFILE_SPLICE_CHUNK = 2147479552;
constexpr i32 SYS_COPY_FILE_RANGE = 377;

// glibc's entry when the running C library has it, else the raw system call.
constinit pal::unix::weak::Weak<ssize_t(int, off64_t*, int, off64_t*, size_t, unsigned)> COPY_FILE_RANGE{
    "copy_file_range", "GLIBC_2.27"};

ssize_t call_copy_file_range(int in, int out, size_t len) {
  if (auto* f = COPY_FILE_RANGE.get()) return f(in, nullptr, out, nullptr, len, 0);
  return ssize_t(::syscall(SYS_COPY_FILE_RANGE, in, nullptr, out, nullptr, len, 0u));
}

CopyResult ended(u64 n) { return CopyResult{CopyResult::Ended, n, None}; }
CopyResult fallback(u64 n) { return CopyResult{CopyResult::Fallback, n, None}; }
CopyResult failed(i32 code, u64 n) {
  return CopyResult{CopyResult::Error, n, std::io::Error::from_raw_os_error(code)};
}

}  // namespace

// A failed fstat is not an error here: the kind becomes `NoneObtained`, which rules out the file
// branches of `copy_fds` but still permits splice if the other end is a pipe.
FdMeta fd_to_meta(i32 fd) {
  auto a = fs::unix::fstat64_only(fd);
  if (a.is_err()) return FdMeta{FdMeta::NoneObtained, {}};
  const fs::unix::FileAttr& attr = a.value();
  if (attr.is_fifo()) return FdMeta{FdMeta::Pipe, attr};
  if (attr.is_socket()) return FdMeta{FdMeta::Socket, attr};
  return FdMeta{FdMeta::Metadata, attr};
}

// Where a probe that should fail but succeeds is reported: the kernel copy's published place.
constexpr Location PROBE_SUCCESS_AT{Str::lit("library/std/src/sys/pal/unix/kernel_copy"), 628, 22};

// Descriptor -1 is never open, so a kernel that runs the call answers EBADF; another code, such as
// ENOSYS or a sandbox's EPERM, means it was refused before the descriptors mattered.
u8 probe_copy_file_range_support() {
  ssize_t r = call_copy_file_range(-1, -1, 1);
  if (r != -1)
    core::panicking::panic("unexpected copy_file_range probe success"_s, &PROBE_SUCCESS_AT);
  return errno == EBADF ? AVAILABLE : UNAVAILABLE;
}

// Loops until `max_len` bytes have moved, the source ends or a call fails. For a `max_len` of 2
// GiB + 5, full-length calls ask for 1 GiB, 1 GiB and then 5 bytes; a short count simply leaves
// more for the next round.
CopyResult copy_regular_files(i32 reader, i32 writer, u64 max_len) {
  u8 state = HAS_COPY_FILE_RANGE.load(::std::memory_order_relaxed);
  if (state == UNAVAILABLE) return fallback(0);
  bool probed = state != NOT_PROBED;
  u64 written = 0;
  while (written < max_len) {
    u64 left = max_len - written;
    size_t chunk = size_t(left < COPY_FILE_RANGE_CHUNK ? left : COPY_FILE_RANGE_CHUNK);
    ssize_t r = call_copy_file_range(reader, writer, chunk);
    if (r == -1) {
      int e = errno;
      if (e == EINTR) continue;
      if (e == EOVERFLOW) return fallback(written);
      // Only a first call can be answered by falling back from zero: once bytes have moved, the
      // same codes are real failures and reach `failed` with the count so far.
      if (written == 0 && (e == EPERM || e == ENOSYS || e == EOPNOTSUPP)) {
        // A sandbox may refuse the call for these descriptors only: ask the kernel directly.
        if (!probed) HAS_COPY_FILE_RANGE.store(probe_copy_file_range_support(), ::std::memory_order_relaxed);
        return fallback(0);
      }
      if (written == 0 && (e == EBADF || e == EXDEV || e == EINVAL)) {
        // The call exists; these descriptors just do not suit it.
        if (!probed) HAS_COPY_FILE_RANGE.store(AVAILABLE, ::std::memory_order_relaxed);
        return fallback(0);
      }
      return failed(e, written);
    }
    if (!probed) {
      HAS_COPY_FILE_RANGE.store(AVAILABLE, ::std::memory_order_relaxed);
      probed = true;
    }
    // Some special files report 0 at once although they hold data: read them instead.
    if (r == 0) return written == 0 ? fallback(0) : ended(written);
    written += u64(r);
  }
  return ended(written);
}

CopyResult sendfile_splice(SpliceMode mode, i32 reader, i32 writer, u64 len) {
  ::std::atomic<bool>& has = mode == SpliceMode::Sendfile ? HAS_SENDFILE : HAS_SPLICE;
  if (!has.load(::std::memory_order_relaxed)) return fallback(0);
  u64 written = 0;
  while (written < len) {
    u64 left = len - written;
    size_t chunk = size_t(left < SENDFILE_SPLICE_CHUNK ? left : SENDFILE_SPLICE_CHUNK);
    ssize_t r = mode == SpliceMode::Sendfile ? ::sendfile64(writer, reader, nullptr, chunk)
                                              : ::splice(reader, nullptr, writer, nullptr, chunk, 0);
    if (r == -1) {
      int e = errno;
      if (e == EINTR) continue;
      if (written == 0 && (e == ENOSYS || e == EPERM)) {
        has.store(false, ::std::memory_order_relaxed);
        return fallback(0);
      }
      // EINVAL concerns this pair of descriptors, so the process-wide flag stays set and only this
      // copy falls back.
      if (written == 0 && e == EINVAL) return fallback(0);
      // The file offset has moved with the bytes sent, so reading on continues exactly there.
      if (mode == SpliceMode::Sendfile && e == EOVERFLOW) return fallback(written);
      return failed(e, written);
    }
    if (r == 0) return ended(written);
    written += u64(r);
  }
  return ended(written);
}

CopyResult copy_fds(i32 reader, i32 writer) {
  constexpr u64 UNLIMITED = ~u64(0);
  FdMeta in = fd_to_meta(reader);
  FdMeta out = fd_to_meta(writer);
  u64 moved = 0;
  // Adds what earlier attempts moved. If sendfile moves 100 bytes and then falls back on
  // EOVERFLOW, `moved` is 100; a splice that ends after 50 more is returned as 150.
  auto add = [&](CopyResult r) {
    r.written += moved;
    return r;
  };
  if (in.kind == FdMeta::Metadata && out.kind == FdMeta::Metadata && in.attr.is_file() &&
      out.attr.is_file()) {
    CopyResult r = copy_regular_files(reader, writer, UNLIMITED);
    // Nothing has moved before this first attempt, so `r.written` is already the total.
    if (r.tag != CopyResult::Fallback) return r;
    moved += r.written;
  }
  // A file of size 0 may still produce data (files under /proc): leave it to reading.
  bool file_source = in.kind == FdMeta::Metadata &&
                     ((in.attr.is_file() && in.attr.size() > 0) || in.attr.is_block_device());
  if (file_source) {
    CopyResult r = sendfile_splice(SpliceMode::Sendfile, reader, writer, UNLIMITED);
    if (r.tag != CopyResult::Fallback) return add(static_cast<CopyResult&&>(r));
    moved += r.written;
  }
  // Also reached by a file copied into a pipe when sendfile fell back, hence a separate test and
  // not an else branch.
  if (in.kind == FdMeta::Pipe || out.kind == FdMeta::Pipe) {
    CopyResult r = sendfile_splice(SpliceMode::Splice, reader, writer, UNLIMITED);
    if (r.tag != CopyResult::Fallback) return add(static_cast<CopyResult&&>(r));
    moved += r.written;
  }
  return fallback(moved);
}

}  // namespace quon::std::sys::kernel_copy::linux
