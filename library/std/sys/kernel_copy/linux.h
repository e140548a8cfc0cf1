// Copying between two descriptors inside the kernel: `copy_file_range` between regular
// files, `sendfile64` from a file, `splice` when a pipe is on either side. Each attempt
// reports whether the copy ended, failed, or must fall back to reading and writing, and
// always how many bytes it moved, so the caller's total counts every byte exactly once.
//
// Which facilities the kernel (or a sandbox) refuses is remembered process-wide in relaxed
// atomics: a stale answer costs one failing call at most. `copy_file_range` is probed once
// with invalid descriptors when its first real call fails ambiguously.
//
//   CopyResult r = copy_fds(reader_fd, writer_fd);
//   total += r.written;   if (r.tag == CopyResult::Fallback) generic_copy(...);
#pragma once

#include <atomic>

#include "core/export.h"
#include "core/option.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/fs/unix.h"

namespace quon::std::sys::kernel_copy::linux {

struct CopyResult {
  enum Tag : u8 { Ended, Error, Fallback };
  Tag tag;
  u64 written;              // moved by this attempt, whatever the tag
  Option<std::io::Error> error;  // set for `Error`
};

enum class SpliceMode : u8 { Sendfile, Splice };

// What is known of a descriptor for choosing a facility.
struct FdMeta {
  enum Kind : u8 { Metadata, Socket, Pipe, NoneObtained };
  Kind kind;
  fs::unix::FileAttr attr;  // valid for Metadata
};
FdMeta fd_to_meta(i32 fd);

// The probe states of `HAS_COPY_FILE_RANGE`.
inline constexpr u8 NOT_PROBED = 0;
inline constexpr u8 UNAVAILABLE = 1;
inline constexpr u8 AVAILABLE = 2;
extern constinit ::std::atomic<u8> HAS_COPY_FILE_RANGE;
extern constinit ::std::atomic<bool> HAS_SENDFILE;
extern constinit ::std::atomic<bool> HAS_SPLICE;

CopyResult copy_regular_files(i32 reader, i32 writer, u64 max_len);
CopyResult sendfile_splice(SpliceMode mode, i32 reader, i32 writer, u64 len);
u8 probe_copy_file_range_support();

// Every facility that fits the pair, in order; `Fallback` with the bytes moved when the
// rest must be copied by reading and writing.
QUON_EXPORT CopyResult copy_fds(i32 reader, i32 writer);

}  // namespace quon::std::sys::kernel_copy::linux
