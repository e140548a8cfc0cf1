// Starting children from a `Command`, replacing the current process image, and the
// process record and wait status a started child is known by.
//
// A spawn goes through `posix_spawnp` (or the pidfd-returning variant) when the command asks
// for nothing that call cannot do, and through fork and exec otherwise (`choose_route` is
// the decision, kept free of side effects so it can be read as a table). On the fork route
// the child reports a failed exec over a close-on-exec socket pair with an 8-byte message
// (the errno big-endian, then "NOEX"); an exec that succeeds closes the socket, so the
// parent reads end of file. When a pidfd is wanted the child first sends its own pidfd over
// the same socket. The environment lock is held for reading across `posix_spawnp` and
// `fork`, so no `setenv` of this library runs while the child's environment is read.
//
// The child runs only async-signal-safe work between fork and exec, plus the caller's
// callbacks. Its first step is the caller's (`ChildFirstStep`): the std layer makes every
// panic in the child abort there, which this layer cannot do itself.
//
// A `Process` is reaped once: the first wait that sees it end caches the status, and later
// waits, kills and signals use the cache, so a recycled pid is never signalled.
//
//   io::Result<Spawned> s = spawn(cmd, Stdio::Kind::Inherit, true, &make_panics_abort);
//   io::Result<ExitStatus> st = s.value().process.wait();
//   if (st.is_ok() && st.value().success()) ...
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/process/unix/common.h"

namespace quon::std::sys::process::unix::unix {

using common::Command;
using common::StdioPipes;

// A raw wait-status word as the kernel reports it.
class ExitStatus {
 public:
  constexpr explicit ExitStatus(i32 word) : word_(word) {}
  constexpr i32 into_raw() const { return word_; }
  constexpr bool exited() const { return (word_ & 0x7f) == 0; }
  constexpr bool success() const { return word_ == 0; }
  constexpr Option<i32> code() const { return exited() ? Option<i32>((word_ >> 8) & 0xff) : None; }
  constexpr bool continued() const { return word_ == 0xffff; }
  constexpr Option<i32> stopped_signal() const {
    return (word_ & 0xff) == 0x7f ? Option<i32>((word_ >> 8) & 0xff) : None;
  }
  // Killed by a signal: the low seven bits are neither 0 (exited) nor 0x7f (stopped,
  // continued, or a word no wait reports).
  constexpr Option<i32> signal() const {
    i32 s = word_ & 0x7f;
    if (s == 0 || s == 0x7f) return None;
    return s;
  }
  constexpr bool core_dumped() const { return signal().is_some() && (word_ & 0x80) != 0; }

 private:
  i32 word_;
};
static_assert(sizeof(ExitStatus) == 4);

// "exit status: 1", "signal: 9 (SIGKILL)", "signal: 6 (SIGABRT) (core dumped)",
// "stopped (not terminated) by signal: 19 (SIGSTOP)", "continued (WIFCONTINUED)",
// "unrecognised wait status: 127 0x7f".
QUON_EXPORT core::fmt::Result display_exit_status(const void* s /* ExitStatus* */, core::fmt::Formatter* f);
// "unix_wait_status(256)".
QUON_EXPORT core::fmt::Result debug_exit_status(const void* s /* ExitStatus* */, core::fmt::Formatter* f);
// "SIGKILL" for 9; empty outside 1 to 31.
Str signal_name(i32 signal);

// The status word of a child that ended, from `waitid`'s code and status fields.
i32 status_from_siginfo(i32 code, i32 status);

class QUON_EXPORT Process {
 public:
  Process(i32 pid, i32 pidfd) : pid_(pid), status_(None), pidfd_(pidfd) {}
  Process(Process&& o) noexcept : pid_(o.pid_), status_(o.status_), pidfd_(o.pidfd_) { o.pidfd_ = -1; }
  Process& operator=(Process&& o);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  i32 id() const { return pid_; }
  i32 pidfd() const { return pidfd_; }
  // Gives the pidfd up (-1 when there is none); the record keeps waiting by pid.
  i32 take_pidfd() {
    i32 fd = pidfd_;
    pidfd_ = -1;
    return fd;
  }
  Option<ExitStatus> cached_status() const { return status_; }

  // Blocks until the child ends (interrupted waits are repeated).
  std::io::Result<ExitStatus> wait();
  // The status if the child has ended, none while it runs.
  std::io::Result<Option<ExitStatus>> try_wait();
  std::io::Result<Unit> kill() { return send_signal(9); }
  // Nothing is sent once the child has been reaped.
  std::io::Result<Unit> send_signal(i32 signal);

 private:
  i32 pid_;
  Option<ExitStatus> status_;
  i32 pidfd_;
};

// The waits and the signal on a pidfd alone (the Linux pidfd handle uses these too).
std::io::Result<ExitStatus> pidfd_wait(i32 pidfd);
std::io::Result<Option<ExitStatus>> pidfd_try_wait(i32 pidfd);
std::io::Result<Unit> pidfd_send_signal(i32 pidfd, i32 signal);

struct Spawned {
  Process process;
  StdioPipes pipes;
};

// The child's first step after fork, before anything else runs there.
using ChildFirstStep = void (*)();

QUON_EXPORT std::io::Result<Spawned> spawn(Command& cmd, common::Stdio::Kind default_, bool needs_stdin,
                                           ChildFirstStep first_step);
// Replaces the current process image; returns only the error.
QUON_EXPORT std::io::Error exec(Command& cmd);

// ---- The route decision ---------------------------------------------------------------

enum class Route : u8 { PosixSpawn = 0, PidfdSpawn = 1, Fork = 2, ProbePidfd = 3 };

// pidfd support: not yet probed, `pidfd_spawnp` usable, unusable (fork whenever a pidfd is
// wanted), or the probe failed otherwise (spawn without a pidfd).
enum class PidfdSupport : u8 { Unknown = 0, Supported = 1, Unsupported = 2, ProbeFailed = 3 };

// What the decision reads: the command's features and the facilities found.
struct RouteFacts {
  bool uid_or_gid;
  bool path_may_change;  // PATH set or removed, or the environment cleared
  bool program_has_slash;
  bool pre_exec;
  bool groups;
  bool chroot;
  bool wants_pidfd;
  PidfdSupport pidfd;
  bool glibc_at_least_2_24;
  bool cwd;
  bool addchdir_available;
};

// `ProbePidfd` asks the caller to probe and decide again with the answer.
Route choose_route(const RouteFacts& facts);

// The process-wide pidfd support byte (the tests read and reset it).
PidfdSupport pidfd_support();
void set_pidfd_support(PidfdSupport s);

}  // namespace quon::std::sys::process::unix::unix
