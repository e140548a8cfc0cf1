/*
 * Asks the system for the host name and its length limit, and reports a buffer that is too small
 * as nothing, so callers can retry with a larger one.
 */
#include "std/sys/net/hostname/unix.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace quon::std::sys::net::hostname::unix {

Option<usize> host_name_max() {
  long n = ::sysconf(_SC_HOST_NAME_MAX);
  if (n < 0) return None;
  return usize(n);
}

std::io::Result<Option<usize>> gethostname(Slice<u8> buf) {
  if (::gethostname(reinterpret_cast<char*>(buf.ptr), buf.len) == -1) {
    int e = errno;
    if (e == ENAMETOOLONG || e == EINVAL) return Ok(Option<usize>(None));
    return Err(std::io::Error::from_raw_os_error(e));
  }
  usize n = ::strnlen(reinterpret_cast<const char*>(buf.ptr), buf.len);
  // Without a NUL the name may be cut short.
  if (n == buf.len) return Ok(Option<usize>(None));
  return Ok(Option<usize>(n));
}

}  // namespace quon::std::sys::net::hostname::unix
