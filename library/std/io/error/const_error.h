// The fixed errors the library returns: static `SimpleMessage` records, each spelled once
// here. Returning one is `Error::from_static(&NAME)`, two words and no allocation.
//
//   if (n == 0) return Err(io::Error::from_static(&const_error::WRITE_ALL_EOF));
//   if (c.is_err()) return Err(io::error::from_nul_error(static_cast<NulError&&>(c.err())));
#pragma once

#include "alloc/ffi/c_str.h"
#include "core/str.h"
#include "std/io/error.h"

namespace quon::std::io::error::const_error {

#define QUON_CONST_ERROR(NAME, KIND, TEXT) \
  inline constexpr SimpleMessage NAME{Str::lit(TEXT), ErrorKind::KIND}

// Reads and writes.
QUON_CONST_ERROR(READ_EXACT_EOF, UnexpectedEof, "failed to fill whole buffer");
QUON_CONST_ERROR(WRITE_ALL_EOF, WriteZero, "failed to write whole buffer");
QUON_CONST_ERROR(WRITE_BUFFERED_EOF, WriteZero, "failed to write the buffered data");
QUON_CONST_ERROR(INVALID_UTF8, InvalidData, "stream did not contain valid UTF-8");
// In-memory cursors.
QUON_CONST_ERROR(CURSOR_SEEK_NEGATIVE, InvalidInput, "cursor seek to a negative position");
QUON_CONST_ERROR(CURSOR_SEEK_OVERFLOW, InvalidInput, "cursor seek past the largest 64-bit position");
QUON_CONST_ERROR(CURSOR_BEYOND_VEC, InvalidInput, "cursor position beyond the largest vector length");
// Names handed to the kernel.
QUON_CONST_ERROR(NUL_IN_NAME, InvalidInput, "file name contained an unexpected NUL byte");
QUON_CONST_ERROR(NUL_IN_DATA, InvalidInput, "data provided contains a nul byte");
// Files and directories.
QUON_CONST_ERROR(CREATE_TREE_FAILED, Uncategorized, "failed to create whole tree");
QUON_CONST_ERROR(TREE_MOVED, Uncategorized, "directory moved while its tree was being removed");
QUON_CONST_ERROR(COPY_SOURCE_NOT_FILE, InvalidInput,
                 "the source path is neither a regular file nor a symlink to a regular file");
QUON_CONST_ERROR(FILE_TIME_TOO_LARGE, InvalidInput, "timestamp is too large to set as a file time");
QUON_CONST_ERROR(FILE_TIME_TOO_SMALL, InvalidInput, "timestamp is too small to set as a file time");
QUON_CONST_ERROR(CREATED_UNAVAILABLE_FS, Unsupported,
                 "creation time is not available for the filesystem");
QUON_CONST_ERROR(CREATED_UNAVAILABLE_PLATFORM, Unsupported,
                 "creation time is not available on this platform currently");
QUON_CONST_ERROR(INVALID_TIMESTAMP, InvalidData, "invalid timestamp");
// Process environment and threads.
QUON_CONST_ERROR(NO_PROC_SELF_EXE, Uncategorized, "no /proc/self/exe available. Is /proc mounted?");
QUON_CONST_ERROR(INVALID_STACK_SIZE, InvalidInput, "invalid stack size");
QUON_CONST_ERROR(PARALLELISM_UNKNOWN, NotFound,
                 "the number of hardware threads is not known for the target platform");
QUON_CONST_ERROR(NUL_IN_SPAWN_DATA, InvalidInput, "nul byte found in provided data");
// Sockets.
QUON_CONST_ERROR(INVALID_ARGUMENT, InvalidInput, "invalid argument");
QUON_CONST_ERROR(INVALID_SOCKET_ADDRESS, InvalidInput, "invalid socket address");
QUON_CONST_ERROR(INVALID_PORT, InvalidInput, "invalid port value");
QUON_CONST_ERROR(NO_ADDRESSES, InvalidInput, "could not resolve to any addresses");
QUON_CONST_ERROR(ZERO_TIMEOUT, InvalidInput, "cannot set a 0 duration timeout");
QUON_CONST_ERROR(CONNECT_TIMED_OUT, TimedOut, "connection timed out");
QUON_CONST_ERROR(NO_ERROR_AFTER_POLLHUP, Uncategorized, "no error set after POLLHUP");
QUON_CONST_ERROR(NOT_UNIX_SOCKET, InvalidInput, "file descriptor did not correspond to a Unix socket");
QUON_CONST_ERROR(NUL_IN_SOCKET_PATH, InvalidInput, "paths must not contain interior null bytes");
QUON_CONST_ERROR(SOCKET_PATH_TOO_LONG, InvalidInput, "path must be shorter than SUN_LEN");

#undef QUON_CONST_ERROR

}  // namespace quon::std::io::error::const_error

namespace quon::std::io::error {

// A C string that could not be built (a NUL inside) as an I/O error: the fixed "data
// provided contains a nul byte"; the bytes it carried are freed.
inline Error from_nul_error(alloc::ffi::c_str::NulError e) {
  { alloc::ffi::c_str::NulError dying = static_cast<alloc::ffi::c_str::NulError&&>(e); }
  return Error::from_static(&const_error::NUL_IN_DATA);
}

}  // namespace quon::std::io::error
