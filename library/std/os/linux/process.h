// Process file descriptors: a command can ask for one (`create_pidfd`), and a child handle
// gives it out as a `PidFd`, which waits for, and signals, exactly that child even after
// its pid has been reused. Without kernel support the child simply has none.
//
//   create_pidfd(cmd, true);
//   core::Result<PidFd, Child> p = into_pidfd(std::move(child));
//   if (p.is_ok()) p.value().wait();
#pragma once

#include <utility>

#include "core/export.h"
#include "core/result.h"
#include "std/process.h"

namespace quon::std::os::linux::process {

using std::process::Child;
using std::process::Command;
using std::process::ExitStatus;

// Owns the descriptor; the child it refers to is reaped by `wait` or `try_wait`.
class QUON_EXPORT PidFd {
 public:
  explicit PidFd(sys::fd::unix::FileDesc fd) : fd_(::std::move(fd)) {}
  std::io::Result<Unit> kill() const { return send_signal(9); }
  std::io::Result<Unit> send_signal(i32 signal) const;
  std::io::Result<ExitStatus> wait() const;
  std::io::Result<Option<ExitStatus>> try_wait() const;
  i32 as_raw_fd() const { return fd_.as_raw_fd(); }

 private:
  sys::fd::unix::FileDesc fd_;
};

inline Command& create_pidfd(Command& c, bool on) {
  c.as_inner_mut().create_pidfd(on);
  return c;
}

// The child's pidfd, or -1 when it has none (borrowed: the child keeps it).
inline i32 pidfd(const Child& c) { return c.as_inner().pidfd(); }

// The pidfd as an owned handle (the child's pipes are closed); the child back when it has
// none.
QUON_EXPORT core::result::Result<PidFd, Child> into_pidfd(Child c);

}  // namespace quon::std::os::linux::process
