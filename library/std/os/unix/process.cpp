/*
 * Holds the out-of-line process extensions, which unwrap the command, child or status and call the
 * platform layer beneath; only the raw status conversion checks its argument first.
 */
#include "std/os/unix/process.h"

#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/sys/process/unix/ids.h"

namespace quon::std::os::unix::process {

std::io::Error exec(Command& c) { return sys::process::unix::unix::exec(c.as_inner_mut()); }

ExitStatusError exit_status_error_from_raw(i32 raw) {
  // A raw wait status of 0 means exit code 0, a success; 256, for example, is exit code 1 and
  // passes.
  if (raw == 0)
    core::panicking::panic("<ExitStatusError as ExitStatusExt>::from_raw(0) but zero is not an error"_s,
                           QUON_HERE);
  return ExitStatusError(sys::process::unix::unix::ExitStatus(raw));
}

std::io::Result<Unit> send_signal(Child& c, i32 signal) { return c.as_inner_mut().send_signal(signal); }

u32 parent_id() { return sys::process::unix::ids::getppid(); }

}  // namespace quon::std::os::unix::process
