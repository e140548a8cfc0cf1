/*
 * Asks the system for the host name, retrying with a larger buffer until the name fits, and
 * returns its bytes as an OsString.
 */
#include "std/net/hostname.h"

#include "alloc/vec.h"
#include "std/sys/net/hostname/unix.h"

namespace quon::std::net::hostname {

io::Result<ffi::os_str::OsString> hostname() {
  namespace sys_h = sys::net::hostname::unix;
  Option<usize> max = sys_h::host_name_max();
  // The extra byte leaves room for the terminating NUL, which POSIX does not count in the host
  // name limit.
  usize size = max.is_some() ? *max + 1 : 256;
  for (;;) {
    Vec<u8> buf;
    if (buf.try_reserve_exact(size).is_err()) return Err(io::Error::from(io::ErrorKind::OutOfMemory));
    auto r = sys_h::gethostname(Slice<u8>{buf.as_mut_ptr(), size});
    if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
    if (r.value().is_some()) {
      buf.set_len(*r.value());
      return Ok(ffi::os_str::OsString(static_cast<Vec<u8>&&>(buf)));
    }
    // Too small: twice the room (at least 8 bytes) and again.
    size = size < 4 ? 8 : size * 2;
  }
}

}  // namespace quon::std::net::hostname
