// The Unix side of processes: credentials, process groups, sessions, a root directory and
// argv[0] for a command; callbacks that run in the child between fork and exec; replacing
// the current process image; raw wait statuses and their signal queries; signalling a
// child; the parent's id.
//
// A callback given to `pre_exec` runs in the forked child, where only async-signal-safe
// work is sound (no allocation, no locks another thread may have held at fork); a panic in
// it aborts the child. A command with a callback is always spawned by fork and exec.
//
//   uid(cmd, 1000);   process_group(cmd, 0);
//   pre_exec(cmd, [] { return io::Result<Unit>(Ok()); });
//   ExitStatus s = from_raw(0x0009);   // signal(s) == Some(9)
#pragma once

#include <utility>

#include "alloc/boxed.h"
#include "core/export.h"
#include "std/process.h"

namespace quon::std::os::unix::process {

using std::process::Child;
using std::process::Command;
using std::process::ExitStatus;
using std::process::ExitStatusError;

inline Command& uid(Command& c, u32 id) {
  c.as_inner_mut().uid(id);
  return c;
}
inline Command& gid(Command& c, u32 id) {
  c.as_inner_mut().gid(id);
  return c;
}
inline Command& groups(Command& c, Slice<const u32> gids) {
  c.as_inner_mut().groups(gids);
  return c;
}
// 0 puts the child in a new group of its own pid.
inline Command& process_group(Command& c, i32 pgroup) {
  c.as_inner_mut().pgroup(pgroup);
  return c;
}
inline Command& setsid(Command& c, bool on) {
  c.as_inner_mut().setsid(on);
  return c;
}
inline Command& chroot(Command& c, std::path::Path dir) {
  c.as_inner_mut().chroot(dir.as_bytes());
  return c;
}
inline Command& arg0(Command& c, std::ffi::os_str::OsStr a) {
  c.as_inner_mut().set_arg_0(a.as_bytes());
  return c;
}

// Appends a callback `io::Result<Unit>()` to run in the child before exec, in order.
template <class F>
Command& pre_exec(Command& c, F f) {
  using V = ::std::decay_t<F>;
  c.as_inner_mut().pre_exec(sys::process::unix::common::PreExec::make(
      ::std::move(f), &::quon::alloc::boxed::fn_vtable_of<V, std::io::Result<Unit>>));
  return c;
}

// Replaces this process with the command (streams not chosen are inherited); returns only
// the error.
QUON_EXPORT std::io::Error exec(Command& c);

constexpr ExitStatus from_raw(i32 raw) { return ExitStatus(sys::process::unix::unix::ExitStatus(raw)); }
constexpr i32 into_raw(ExitStatus s) { return s.as_inner().into_raw(); }
constexpr Option<i32> signal(ExitStatus s) { return s.as_inner().signal(); }
constexpr bool core_dumped(ExitStatus s) { return s.as_inner().core_dumped(); }
constexpr Option<i32> stopped_signal(ExitStatus s) { return s.as_inner().stopped_signal(); }
constexpr bool continued(ExitStatus s) { return s.as_inner().continued(); }

// Panics with "<ExitStatusError as ExitStatusExt>::from_raw(0) but zero is not an error"
// for 0.
QUON_EXPORT ExitStatusError exit_status_error_from_raw(i32 raw);

// Sends `signal` to the child; nothing once it has been reaped.
QUON_EXPORT std::io::Result<Unit> send_signal(Child& c, i32 signal);

QUON_EXPORT u32 parent_id();

}  // namespace quon::std::os::unix::process
