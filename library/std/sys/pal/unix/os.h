// Process-level OS operations. `exit` is the last step of `std::process::exit`: it passes
// the exit guard (only one thread may run glibc `exit`) and then calls glibc `exit`, which
// runs the `atexit` handlers and flushes C stdio. `errno_location` is the address of the
// calling thread's `errno`: distinct for every live thread and needing no allocation, it
// identifies a thread where nothing else may be set up yet (exit arbitration, signal
// handlers). `pause` sleeps until a signal arrives.
//
// The errno side of the I/O error model lives here too, because only this layer knows the
// numbers: `is_interrupted` (EINTR), `decode_error_kind` (the classification of a number
// into an `io::ErrorKind`) and `error_string` (the system's text for a number, looked up
// only when an error is printed).
//
// `getcwd` reads the current directory's bytes, starting with 512 bytes of room and doubling
// it for as long as the call reports ERANGE; any other failure is returned.
//
//   std::sys::pal::unix::os::exit(0);
//   void* me = std::sys::pal::unix::os::errno_location();
//   String text = std::sys::pal::unix::os::error_string(2);   // "No such file or directory"
#pragma once

#include "alloc/string.h"
#include "alloc/vec.h"
#include "core/export.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/result.h"
#include "core/types.h"

// The I/O error header includes this one, so its types are only declared here; callers of
// `getcwd` include std/io/error.h.
namespace quon::std::io::error {
enum class ErrorKind : u8;
class Error;
}

namespace quon::std::sys::pal::unix::os {

[[noreturn]] void exit(i32 code);

// Inline code of the I/O error (`last_os_error`, `is_interrupted`) calls these two from
// programs, so they are interface.
QUON_EXPORT int* errno_location();

void pause();

// True for EINTR.
QUON_EXPORT bool is_interrupted(i32 code);
// The kind of an errno value; `Uncategorized` for every number the table does not name.
// Interface: the I/O error's inline `kind_inline` and Debug form call it, as does the next.
QUON_EXPORT std::io::error::ErrorKind decode_error_kind(i32 code);
// The system's text for an errno value (lossily decoded). Panics with "strerror_r
// failure" only when the lookup itself reports failure.
QUON_EXPORT ::quon::alloc::string::String error_string(i32 code);

core::result::Result<::quon::alloc::vec::Vec<u8>, std::io::error::Error> getcwd();

// The running C library's version from `gnu_get_libc_version`: the first two pieces of the
// text cut at '.', each an unsigned decimal number (a leading '+' allowed). None when the
// text is not UTF-8, has fewer than two pieces, or a piece does not parse.
struct GlibcVersion {
  usize major;
  usize minor;
};
Option<GlibcVersion> glibc_version();
Option<GlibcVersion> parse_glibc_version(Slice<const u8> text);

// Changes the current directory (a path's bytes); the errno error on failure.
core::result::Result<Unit, std::io::error::Error> chdir(Slice<const u8> path);

// The home directory the password database records for the real user id, or None (no
// entry, or a record larger than the C library's suggested buffer: there is no retry).
Option<::quon::alloc::vec::Vec<u8>> home_dir_from_passwd();

}  // namespace quon::std::sys::pal::unix::os
