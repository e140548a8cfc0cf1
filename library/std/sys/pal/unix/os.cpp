/*
 * Wraps C library calls for process exit, signals, the current and home directories, error texts
 * and the libc version. Calls that fail in errno style read the number straight after the failure
 * and return it as an `io::Error`, while the home directory and version lookups reduce a failure
 * to None. Error numbers are classified through a table built at compile time, so
 * `decode_error_kind` is a bounds check and one array read. Text returned by the C library in
 * local buffers is copied into owned storage before the function returns.
 */
#include "std/sys/pal/unix/os.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <pwd.h>
#include <gnu/libc-version.h>
#include <unistd.h>

#include "alloc/borrow.h"
#include "core/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "core/str/validations.h"
#include "std/io/error.h"
#include "std/sys/exit_guard.h"
#include "std/sys/internal/small_c_string.h"
#include "std/sys/pal/unix/cvt.h"

// The XSI variant of strerror_r: it fills the caller's buffer and returns a status. The
// GNU variant that the headers bind under the same name may return a static string
// instead, which would not fill the buffer.
extern "C" int __xpg_strerror_r(int errnum, char* buf, size_t buflen);

namespace quon::std::sys::pal::unix::os {

using std::io::error::ErrorKind;

void exit(i32 code) {
  exit_guard::unique_thread_exit();
  ::exit(code);
}

int* errno_location() { return __errno_location(); }

// The call returns only once a signal handler has run, and then with -1 and EINTR, so the result
// carries nothing to pass on.
void pause() { (void)::pause(); }

bool is_interrupted(i32 code) { return code == EINTR; }

namespace {

// Dense over 1..=LAST_CLASSIFIED; zero-filled slots are unnamed numbers.
constexpr i32 LAST_CLASSIFIED = 122;
struct KindTable {
  u8 kinds[LAST_CLASSIFIED + 1];
};
// Marks a slot that no row filled; it must differ from the numeric value of each `ErrorKind` used
// in the rows.
constexpr u8 UNNAMED = 0xff;

// Evaluated only by the compiler, so a row whose code lies outside the array breaks the build
// instead of writing out of bounds.
consteval KindTable make_kind_table() {
  KindTable t{};
  for (u8& k : t.kinds) k = UNNAMED;
  struct Row {
    i32 code;
    ErrorKind kind;
  };
  constexpr Row rows[] = {
      {EPERM, ErrorKind::PermissionDenied},   {ENOENT, ErrorKind::NotFound},
      {EINTR, ErrorKind::Interrupted},        {E2BIG, ErrorKind::ArgumentListTooLong},
      {EAGAIN, ErrorKind::WouldBlock},        {ENOMEM, ErrorKind::OutOfMemory},
      {EACCES, ErrorKind::PermissionDenied},  {EBUSY, ErrorKind::ResourceBusy},
      {EEXIST, ErrorKind::AlreadyExists},     {EXDEV, ErrorKind::CrossesDevices},
      {ENOTDIR, ErrorKind::NotADirectory},    {EISDIR, ErrorKind::IsADirectory},
      {EINVAL, ErrorKind::InvalidInput},      {ETXTBSY, ErrorKind::ExecutableFileBusy},
      {EFBIG, ErrorKind::FileTooLarge},       {ENOSPC, ErrorKind::StorageFull},
      {ESPIPE, ErrorKind::NotSeekable},       {EROFS, ErrorKind::ReadOnlyFilesystem},
      {EMLINK, ErrorKind::TooManyLinks},      {EPIPE, ErrorKind::BrokenPipe},
      {EDEADLK, ErrorKind::Deadlock},         {ENAMETOOLONG, ErrorKind::InvalidFilename},
      {ENOSYS, ErrorKind::Unsupported},       {ENOTEMPTY, ErrorKind::DirectoryNotEmpty},
      {ELOOP, ErrorKind::FilesystemLoop},     {EOPNOTSUPP, ErrorKind::Unsupported},
      {EADDRINUSE, ErrorKind::AddrInUse},     {EADDRNOTAVAIL, ErrorKind::AddrNotAvailable},
      {ENETDOWN, ErrorKind::NetworkDown},     {ENETUNREACH, ErrorKind::NetworkUnreachable},
      {ECONNABORTED, ErrorKind::ConnectionAborted}, {ECONNRESET, ErrorKind::ConnectionReset},
      {ENOTCONN, ErrorKind::NotConnected},    {ETIMEDOUT, ErrorKind::TimedOut},
      {ECONNREFUSED, ErrorKind::ConnectionRefused}, {EHOSTUNREACH, ErrorKind::HostUnreachable},
      {EINPROGRESS, ErrorKind::InProgress},   {ESTALE, ErrorKind::StaleNetworkFileHandle},
      {EDQUOT, ErrorKind::QuotaExceeded},
  };
  // If two rows named the same code, the later one would win.
  for (const Row& r : rows) t.kinds[r.code] = u8(r.kind);
  return t;
}
constexpr KindTable KINDS = make_kind_table();
// Ties the array size to the largest code in the rows: 122 gives 123 slots, with slot 0 never
// looked up.
static_assert(EDQUOT == LAST_CLASSIFIED);

constexpr usize STRERROR_BUF = 128;

}  // namespace

ErrorKind decode_error_kind(i32 code) {
  // Keeps the index inside the table: 0, negative numbers and 123 upwards stop here.
  if (code < 1 || code > LAST_CLASSIFIED) return ErrorKind::Uncategorized;
  u8 k = KINDS.kinds[code];
  return k == UNNAMED ? ErrorKind::Uncategorized : ErrorKind(k);
}

// Where a failing text lookup is reported: the platform module's published place.
constexpr Location STRERROR_FAILED_AT{Str::lit("library/std/src/sys/pal/unix/os"), 136, 13};

alloc::string::String error_string(i32 code) {
  // Zero-filled so that `strlen` below finds a terminator even if the lookup writes nothing.
  char buf[STRERROR_BUF] = {};
  // A positive status (unknown number, text cut short) still leaves usable text.
  if (__xpg_strerror_r(code, buf, sizeof buf) < 0) {
    core::panicking::panic("strerror_r failure"_s, &STRERROR_FAILED_AT);
  }
  Slice<const u8> text{reinterpret_cast<const u8*>(buf), ::strlen(buf)};
  // The result must own its bytes, because `buf` ends with this call.
  return alloc::string::String::from_utf8_lossy(text).into_owned();
}

std::io::Result<alloc::vec::Vec<u8>> getcwd() {
  alloc::vec::Vec<u8> buf = alloc::vec::Vec<u8>::with_capacity(512);
  for (;;) {
    // Fetched again on each round, since `reserve` may have moved the buffer.
    char* p = reinterpret_cast<char*>(buf.as_mut_ptr());
    // The capacity has to hold the terminating NUL too: 512 bytes fit a path of up to 511, and a
    // longer one is retried with 1024.
    if (::getcwd(p, buf.capacity()) != nullptr) {
      // The length stays 0 until the call succeeds, and it leaves out the NUL.
      buf.set_len(::strlen(p));
      buf.shrink_to_fit();
      return Ok(::std::move(buf));
    }
    std::io::Error e = std::io::Error::last_os_error();
    Option<i32> code = e.raw_os_error();
    if (!code || *code != ERANGE) return Err(::std::move(e));
    // Growing by one byte past the whole capacity doubles it.
    buf.reserve(buf.capacity() + 1);
  }
}

std::io::Result<Unit> chdir(Slice<const u8> path) {
  return internal::small_c_string::run_path_with_cstr(path, [](const char* p) -> std::io::Result<Unit> {
    // The errno is read inside the callback, before any clean-up in the helper could overwrite it.
    if (::chdir(p) != 0) return Err(std::io::Error::last_os_error());
    return Ok(Unit{});
  });
}

Option<alloc::vec::Vec<u8>> home_dir_from_passwd() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // `sysconf` gives -1 when the system names no size.
  usize n = size < 0 ? 512 : usize(size);
  alloc::vec::Vec<u8> buf = alloc::vec::Vec<u8>::with_capacity(n);
  struct passwd record{};
  struct passwd* found = nullptr;
  int r = ::getpwuid_r(::getuid(), &record, reinterpret_cast<char*>(buf.as_mut_ptr()), buf.capacity(),
                       &found);
  // A missing entry is reported as status 0 with `found` left null, so both need checking.
  if (r != 0 || found == nullptr || found->pw_dir == nullptr) return None;
  usize len = ::strlen(found->pw_dir);
  // `pw_dir` points into `buf`, which is freed on return, so the bytes are copied out.
  alloc::vec::Vec<u8> dir = alloc::vec::Vec<u8>::with_capacity(len);
  dir.extend_from_slice(Slice<const u8>{reinterpret_cast<const u8*>(found->pw_dir), len});
  return dir;
}

namespace {

Option<usize> parse_piece(const u8* p, usize n) {
  auto r = core::num::u32_from_ascii_radix(p, n, 10);
  if (r.is_err()) return None;
  return usize(r.value());
}

}  // namespace

Option<GlibcVersion> parse_glibc_version(Slice<const u8> text) {
  // The whole text is checked, so a bad byte after the second dot also gives None.
  if (core::str::validations::run_utf8_validation(text.ptr, text.len).is_err()) return None;
  const u8* end = text.ptr + text.len;
  const u8* dot1 = static_cast<const u8*>(::memchr(text.ptr, '.', text.len));
  if (dot1 == nullptr) return None;
  const u8* second = dot1 + 1;
  const u8* dot2 = static_cast<const u8*>(::memchr(second, '.', usize(end - second)));
  // "2.35" has no second dot and its minor piece runs to the end; "2.31.1" gives 2 and 31, with
  // the rest ignored. A suffix directly on the minor number, as in "2.35-x", fails to parse.
  const u8* second_end = dot2 != nullptr ? dot2 : end;
  Option<usize> major = parse_piece(text.ptr, usize(dot1 - text.ptr));
  Option<usize> minor = parse_piece(second, usize(second_end - second));
  if (major.is_none() || minor.is_none()) return None;
  return GlibcVersion{*major, *minor};
}

Option<GlibcVersion> glibc_version() {
  const char* v = ::gnu_get_libc_version();
  return parse_glibc_version(Slice<const u8>{reinterpret_cast<const u8*>(v), ::strlen(v)});
}

}  // namespace quon::std::sys::pal::unix::os
