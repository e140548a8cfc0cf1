#include "std/sys/pal/unix/os.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "alloc/borrow.h"
#include "core/panicking.h"
#include "std/io/error.h"
#include "std/sys/exit_guard.h"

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

void pause() { (void)::pause(); }

bool is_interrupted(i32 code) { return code == EINTR; }

namespace {

// Dense over 1..=LAST_CLASSIFIED; zero-filled slots are unnamed numbers.
constexpr i32 LAST_CLASSIFIED = 122;
struct KindTable {
  u8 kinds[LAST_CLASSIFIED + 1];
};
constexpr u8 UNNAMED = 0xff;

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
  for (const Row& r : rows) t.kinds[r.code] = u8(r.kind);
  return t;
}
constexpr KindTable KINDS = make_kind_table();
static_assert(EDQUOT == LAST_CLASSIFIED);

constexpr usize STRERROR_BUF = 128;

}  // namespace

ErrorKind decode_error_kind(i32 code) {
  if (code < 1 || code > LAST_CLASSIFIED) return ErrorKind::Uncategorized;
  u8 k = KINDS.kinds[code];
  return k == UNNAMED ? ErrorKind::Uncategorized : ErrorKind(k);
}

alloc::string::String error_string(i32 code) {
  char buf[STRERROR_BUF] = {};
  // A positive status (unknown number, text cut short) still leaves usable text.
  if (__xpg_strerror_r(code, buf, sizeof buf) < 0) {
    core::panicking::panic("strerror_r failure"_s, QUON_HERE);
  }
  Slice<const u8> text{reinterpret_cast<const u8*>(buf), ::strlen(buf)};
  return alloc::string::String::from_utf8_lossy(text).into_owned();
}

std::io::Result<alloc::vec::Vec<u8>> getcwd() {
  alloc::vec::Vec<u8> buf = alloc::vec::Vec<u8>::with_capacity(512);
  for (;;) {
    char* p = reinterpret_cast<char*>(buf.as_mut_ptr());
    if (::getcwd(p, buf.capacity()) != nullptr) {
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

}  // namespace quon::std::sys::pal::unix::os
