/*
 * Wraps pipe2 so that each new descriptor gets an owner at once.
 */
#include "std/sys/pipe/unix.h"

#include <fcntl.h>
#include <unistd.h>

#include "std/sys/pal/unix/cvt.h"

namespace quon::std::sys::pipe::unix {

std::io::Result<Pipe> anon_pipe() {
  int fds[2];
  auto r = pal::unix::cvt(::pipe2(fds, O_CLOEXEC));
  if (r.is_err()) return Err(static_cast<std::io::Error&&>(r.err()));
  // pipe2 stores the read end first, matching the field order of Pipe.
  return Ok(Pipe{fd::unix::FileDesc::from_raw_fd(fds[0]), fd::unix::FileDesc::from_raw_fd(fds[1])});
}

}  // namespace quon::std::sys::pipe::unix
