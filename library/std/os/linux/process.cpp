/*
 * Signals and waits for a child through its process descriptor, and turns a Child into the PidFd
 * that owns that descriptor.
 */
#include "std/os/linux/process.h"

namespace quon::std::os::linux::process {

namespace unix = sys::process::unix::unix;

std::io::Result<Unit> PidFd::send_signal(i32 signal) const { return unix::pidfd_send_signal(fd_.as_raw_fd(), signal); }

std::io::Result<ExitStatus> PidFd::wait() const {
  auto r = unix::pidfd_wait(fd_.as_raw_fd());
  if (r.is_err()) return Err(::std::move(r.err()));
  return Ok(ExitStatus(r.value()));
}

std::io::Result<Option<ExitStatus>> PidFd::try_wait() const {
  auto r = unix::pidfd_try_wait(fd_.as_raw_fd());
  if (r.is_err()) return Err(::std::move(r.err()));
  // Nothing means the child has not exited yet, which is not an error.
  if (r.value().is_none()) return Ok(Option<ExitStatus>());
  return Ok(Option<ExitStatus>(ExitStatus(*r.value())));
}

core::result::Result<PidFd, Child> into_pidfd(Child c) {
  if (c.as_inner().pidfd() == -1) return Err(::std::move(c));
  // Taken out first, so that destroying c on return does not close the descriptor now owned by the
  // PidFd.
  i32 fd = c.as_inner_mut().take_pidfd();
  c.stdin_.reset();
  c.stdout_.reset();
  c.stderr_.reset();
  return Ok(PidFd(sys::fd::unix::FileDesc::from_raw_fd(fd)));
}

}  // namespace quon::std::os::linux::process
