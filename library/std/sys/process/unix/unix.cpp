/*
 * Starts child processes, replaces the calling process, waits for and signals children, and turns
 * wait statuses into text. spawn captures the environment and descriptors, then picks a route:
 * libc's posix_spawn family, or a fork whose child runs do_exec and reports a failure over a
 * socket pair. exec runs the same do_exec in the calling process. A requested pidfd comes from
 * pidfd_spawnp or is sent by the forked child, and what the probe learned about pidfds is kept in
 * one process-wide flag. Process remembers the status once the child is reaped, and from then on
 * neither waits for nor signals it.
 */
#include "std/sys/process/unix/unix.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <utility>

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/io/error/const_error.h"
#include "std/io/error/debug_form.h"
#include "std/sys/pal/unix/cvt.h"
#include "std/sys/pal/unix/fatal.h"
#include "std/sys/pal/unix/init.h"
#include "std/sys/pal/unix/os.h"
#include "std/sys/pal/unix/weak.h"

extern "C" char** environ;

namespace quon::std::sys::process::unix::unix {

namespace {

using core::fmt::Formatter;
using core::fmt::format_args::arg;
template <core::fmt::format_args::Literal S>
using Args = core::fmt::format_args::Args<S>;
using common::ChildPipes;
using common::ChildStdio;
using common::CStringArray;
using std::io::Error;
namespace weak = pal::unix::weak;
using pal::unix::cvt;
using pal::unix::cvt_r;

constexpr long SYS_PIDFD_OPEN = 434;
constexpr long SYS_PIDFD_SEND_SIGNAL = 424;
constexpr idtype_t ID_PIDFD = idtype_t(3);
constexpr short SPAWN_SETSID = 0x80;

// A lookup can come back null, and posix_spawn_route calls through these pointers without
// checking. choose_route and probe_pidfd must therefore rule out a missing function first.
constinit weak::Weak<int(int*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                         char* const*, char* const*)>
    PIDFD_SPAWNP{"pidfd_spawnp", "GLIBC_2.39"};
constinit weak::Weak<pid_t(int)> PIDFD_GETPID{"pidfd_getpid", "GLIBC_2.39"};
constinit weak::Weak<int(posix_spawn_file_actions_t*, const char*)> ADDCHDIR_NP{
    "posix_spawn_file_actions_addchdir_np", "GLIBC_2.29"};

// The process-wide answer to whether pidfds work here, set by probe_pidfd and changed to
// Unsupported when pidfd_spawnp reports ENOSYS. Relaxed access is enough because the byte guards
// no other data.
constinit ::std::atomic<u8> PIDFD_SUPPORT{0};

// One fixed record per error kind, so the error keeps the kind of the errno behind it
// without the OS layer building a heap error.
struct PidLostTable {
  std::io::error::SimpleMessage by_kind[u8(std::io::ErrorKind::Uncategorized) + 1];
};
// Entry k carries kind k, so a decoded errno kind indexes the table directly. This relies on
// Uncategorized having the highest value; a kind numbered above it would index past the end.
constexpr PidLostTable make_pid_lost_table() {
  PidLostTable t{};
  for (u8 k = 0; k <= u8(std::io::ErrorKind::Uncategorized); ++k)
    t.by_kind[k] = std::io::error::SimpleMessage{"pidfd_spawnp succeeded but the child's PID could not be obtained"_s,
                                                 std::io::ErrorKind(k)};
  return t;
}
constexpr PidLostTable PID_LOST = make_pid_lost_table();

// Indexed by signal number, with slot 0 left empty because no signal has that number: entry 9 is
// SIGKILL.
constexpr Str SIGNAL_NAMES[32] = {
    ""_s,        "SIGHUP"_s,  "SIGINT"_s,    "SIGQUIT"_s, "SIGILL"_s,    "SIGTRAP"_s, "SIGABRT"_s,
    "SIGBUS"_s,  "SIGFPE"_s,  "SIGKILL"_s,   "SIGUSR1"_s, "SIGSEGV"_s,   "SIGUSR2"_s, "SIGPIPE"_s,
    "SIGALRM"_s, "SIGTERM"_s, "SIGSTKFLT"_s, "SIGCHLD"_s, "SIGCONT"_s,   "SIGSTOP"_s, "SIGTSTP"_s,
    "SIGTTIN"_s, "SIGTTOU"_s, "SIGURG"_s,    "SIGXCPU"_s, "SIGXFSZ"_s,   "SIGVTALRM"_s, "SIGPROF"_s,
    "SIGWINCH"_s, "SIGIO"_s,  "SIGPWR"_s,    "SIGSYS"_s,
};

core::fmt::Result debug_io_error(const void* e, Formatter* f) {
  return std::io::error::debug_form::write(*static_cast<const Error*>(e), f);
}

int raw_pidfd_open(pid_t pid) { return int(::syscall(SYS_PIDFD_OPEN, pid, 0)); }

// Reaps a child the spawn gave up on. Interrupted waits are repeated, so a signal arriving
// here never turns into the panic below.
void reap_or_panic(Process& p) {
  if (p.wait().is_err())
    core::panicking::panic("wait() should either return Ok or panic"_s, QUON_HERE);
}

// ---- Child side -----------------------------------------------------------------------

[[noreturn, gnu::cold]] void send_failed(const std::io::Result<isize>& r) {
  if (r.is_ok()) {
    isize n = r.value();
    Args<"fatal runtime error: failed to communicate with parent process. Ok({}), aborting\n"> m{
        arg(&n, core::fmt::num::debug_isize)};
    pal::unix::fatal::rtabort_fmt(m.get());
  }
  Args<"fatal runtime error: failed to communicate with parent process. Err({:?}), aborting\n"> m{
      arg(&r.err(), debug_io_error)};
  pal::unix::fatal::rtabort_fmt(m.get());
}

// Sends the parent a pidfd for the calling child as SCM_RIGHTS data. If the pidfd cannot be
// opened, an empty message still goes out, because the parent's recv_pidfd expects one message
// before the exec result.
void send_pidfd(int sock) {
  int pidfd = raw_pidfd_open(::getpid());
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int))];
  ::memset(control, 0, sizeof control);
  msghdr msg{};
  if (pidfd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    ::memcpy(CMSG_DATA(c), &pidfd, sizeof pidfd);
  }
  // The message has no data bytes, only control data, so a successful send returns 0 and any other
  // count is treated as a failure.
  std::io::Result<isize> r = cvt_r([&] { return isize(::sendmsg(sock, &msg, 0)); });
  if (r.is_err() || r.value() != 0) send_failed(r);
}

// The set-up between fork (or the caller's own process) and exec; returns only on failure.
Error do_exec(Command& cmd, ChildPipes& theirs, CStringArray* envp) {
  const ChildStdio* streams[3] = {&theirs.stdin_, &theirs.stdout_, &theirs.stderr_};
  for (int target = 0; target < 3; ++target) {
    if (streams[target]->kind() == ChildStdio::Kind::Inherit) continue;
    int fd = streams[target]->fd();
    // The copy dup2 makes has no close-on-exec flag, so the stream survives exec even if its
    // source descriptor is closed there.
    auto r = cvt_r([&] { return ::dup2(fd, target); });
    if (r.is_err()) return ::std::move(r.err());
  }
  // Groups come first, then the gid, then the uid: giving up root with setuid also gives up the
  // right to make the other two changes.
  const Option<Vec<u32>>& groups = cmd.get_groups();
  if (groups.is_some()) {
    auto r = cvt(::setgroups(groups->len(), reinterpret_cast<const gid_t*>(groups->as_ptr())));
    if (r.is_err()) return ::std::move(r.err());
  }
  if (cmd.get_gid().is_some()) {
    auto r = cvt(::setgid(*cmd.get_gid()));
    if (r.is_err()) return ::std::move(r.err());
  }
  if (cmd.get_uid().is_some()) {
    if (groups.is_none()) {
      // Dropping the supplementary groups needs privileges a plain user lacks; that user
      // has no groups to leak, so EPERM is fine.
      auto r = cvt(::setgroups(0, nullptr));
      if (r.is_err() && r.err().raw_os_error().unwrap_or(0) != EPERM) return ::std::move(r.err());
    }
    auto r = cvt(::setuid(*cmd.get_uid()));
    if (r.is_err()) return ::std::move(r.err());
  }
  if (cmd.chroot_cstr().is_some()) {
    auto r = cvt(::chroot(cmd.chroot_cstr()->as_ptr()));
    if (r.is_err()) return ::std::move(r.err());
  }
  // This runs after chroot, so when both are set an absolute directory is looked up inside the new
  // root.
  if (cmd.cwd_cstr().is_some()) {
    auto r = cvt(::chdir(cmd.cwd_cstr()->as_ptr()));
    if (r.is_err()) return ::std::move(r.err());
  }
  if (cmd.get_pgroup().is_some()) {
    auto r = cvt(::setpgid(0, *cmd.get_pgroup()));
    if (r.is_err()) return ::std::move(r.err());
  }
  if (cmd.get_setsid()) {
    auto r = cvt(::setsid());
    if (r.is_err()) return ::std::move(r.err());
  }
  // An ignored signal stays ignored across exec. Unless the flag was used, SIGPIPE goes back to
  // its default so the new program does not inherit an ignored one.
  if (!pal::unix::on_broken_pipe_flag_used()) {
    if (::signal(SIGPIPE, SIG_DFL) == SIG_ERR) return Error::last_os_error();
  }
  Vec<common::PreExec>& closures = cmd.closures();
  // Callbacks run in the order they were added, after ids, directories and signals are set. The
  // first one to fail stops the launch, and its error is returned in place of an exec error.
  for (usize i = 0; i < closures.len(); ++i) {
    auto ref = closures[i].get();
    std::io::Result<Unit> r = ref.vtable->call(ref.data);
    if (r.is_err()) return ::std::move(r.err());
  }
  // execvp takes both the environment and the PATH it searches from environ, so swapping the
  // pointer makes the child's own PATH decide which program is found.
  char** saved = environ;
  if (envp != nullptr) environ = const_cast<char**>(envp->as_ptr());
  ::execvp(cmd.program_ptr(), cmd.get_argv().as_ptr());
  Error e = Error::last_os_error();
  // Reached only when exec failed. When called from exec the process carries on, and environ must
  // not keep pointing into a block that its owner is about to free.
  environ = saved;
  theirs.stdin_.close_owned();
  theirs.stdout_.close_owned();
  theirs.stderr_.close_owned();
  return e;
}

// The whole life of the forked child; it never returns into the parent's code. The optional pidfd
// message must precede do_exec, since the parent reads it first and then waits for the exec
// result.
[[noreturn]] void child_after_fork(Command& cmd, ChildPipes& theirs, CStringArray* envp, int ours, int theirs_sock,
                                   bool wants_pidfd, ChildFirstStep first_step) {
  first_step();
  ::close(ours);
  if (wants_pidfd) send_pidfd(theirs_sock);
  Error e = do_exec(cmd, theirs, envp);
  // An error without an errno, such as one a pre-exec callback may return, reaches the parent as
  // EINVAL because only a number crosses the socket.
  Option<i32> os = e.raw_os_error();
  u32 code = os.is_some() ? u32(*os) : u32(EINVAL);
  // The errno goes out in big-endian order, followed by a marker that the parent checks. ENOENT,
  // which is 2, is sent as 0, 0, 0, 2, 'N', 'O', 'E', 'X'.
  u8 bytes[8] = {u8(code >> 24), u8(code >> 16), u8(code >> 8), u8(code), 'N', 'O', 'E', 'X'};
  if (::write(theirs_sock, bytes, sizeof bytes) != isize(sizeof bytes))
    QUON_RTABORT("assertion failed: output.write(&bytes).is_ok()");
  ::_exit(1);
}

// ---- Parent side ----------------------------------------------------------------------

i32 recv_pidfd(int sock) {
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int))];
  msghdr msg{};
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  // MSG_CMSG_CLOEXEC sets close-on-exec as the descriptor arrives, so a spawn on another thread
  // cannot leak it into its program.
  std::io::Result<isize> r = cvt_r([&] { return isize(::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC)); });
  // The kernel overwrites msg_controllen with the length received. It is 0 when the child sent an
  // empty message, and the resulting -1 makes Process work by pid instead.
  if (r.is_err() || msg.msg_controllen < CMSG_LEN(0)) return -1;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  if (c == nullptr || c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS ||
      c->cmsg_len != CMSG_LEN(sizeof(int)))
    return -1;
  int fd;
  ::memcpy(&fd, CMSG_DATA(c), sizeof fd);
  return fd;
}

core::fmt::Result debug_eight(const void* p, Formatter* f) {
  Slice<const u8> s{static_cast<const u8*>(p), 8};
  return core::fmt::debug_u8_slice(&s, f);
}

// Handles an answer that is neither end of file nor a valid record. The child is reaped before the
// panic so that it does not stay behind as a zombie; n is -1 when e is given.
[[noreturn, gnu::cold]] void pipe_protocol_broken(Process& p, const u8* bytes, isize n, const Error* e) {
  reap_or_panic(p);
  if (e != nullptr) {
    Args<"the CLOEXEC pipe failed: {:?}"> m{arg(e, debug_io_error)};
    core::panicking::panic_fmt(m.get(), QUON_HERE);
  }
  if (n != 8) core::panicking::panic("short read on the CLOEXEC pipe"_s, QUON_HERE);
  Args<"Validation on the CLOEXEC pipe failed: {:?}"> m{arg(bytes, debug_eight)};
  core::panicking::panic_fmt(m.get(), QUON_HERE);
}

std::io::Result<Spawned> fork_route(Command& cmd, common::IoSetup& io, CStringArray* envp, ChildFirstStep first_step) {
  int sv[2];
  // SOCK_SEQPACKET keeps message boundaries, so the pidfd message and the error record cannot run
  // together. SOCK_CLOEXEC makes a successful exec close the child's end, which is the parent's
  // sign of success.
  auto s = cvt(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv));
  if (s.is_err()) return Err(::std::move(s.err()));
  bool wants_pidfd = cmd.get_create_pidfd();
  pid_t pid;
  {
    // Holding the read lock across the fork means no other thread is halfway through changing the
    // environment when the child gets its copy.
    sys::env::unix::EnvReadGuard guard = sys::env::unix::env_read_lock();
    pid = ::fork();
    if (pid == 0) child_after_fork(cmd, io.theirs, envp, sv[0], sv[1], wants_pidfd, first_step);
  }
  if (pid < 0) {
    Error e = Error::last_os_error();
    ::close(sv[0]);
    ::close(sv[1]);
    return Err(::std::move(e));
  }
  ::close(sv[1]);
  // The parent has to drop its copies of the child's ends. If it kept the write end of the child's
  // stdout pipe, for example, reading that pipe would never reach end of file.
  io.theirs.stdin_.close_owned();
  io.theirs.stdout_.close_owned();
  io.theirs.stderr_.close_owned();
  // Owned from here on: a failed exec drops the record, which closes the pidfd.
  Process p(pid, wants_pidfd ? recv_pidfd(sv[0]) : -1);
  u8 bytes[8];
  // Blocks until the child execs or fails. Exec closes the child's end and the parent has already
  // closed its own copy, so a result of 0 bytes means the new program is running.
  std::io::Result<isize> r = cvt_r([&] { return isize(::recv(sv[0], bytes, sizeof bytes, 0)); });
  ::close(sv[0]);
  if (r.is_err()) pipe_protocol_broken(p, bytes, -1, &r.err());
  if (r.value() == 0) return Ok(Spawned{::std::move(p), ::std::move(io.ours)});
  // Only a full 8-byte record with the marker in its last four bytes is accepted as an errno;
  // anything else panics.
  if (r.value() != 8 || ::memcmp(bytes + 4, "NOEX", 4) != 0) pipe_protocol_broken(p, bytes, r.value(), nullptr);
  i32 code = i32((u32(bytes[0]) << 24) | (u32(bytes[1]) << 16) | (u32(bytes[2]) << 8) | u32(bytes[3]));
  // The child exits right after writing its record, so this wait is short and leaves no zombie
  // behind the returned error.
  reap_or_panic(p);
  return Err(Error::from_raw_os_error(code));
}

// The two flags record which objects were initialised, so an early error return destroys exactly
// those and never touches an uninitialised one.
struct SpawnAttrs {
  posix_spawnattr_t attrs;
  posix_spawn_file_actions_t actions;
  bool have_attrs = false, have_actions = false;
  ~SpawnAttrs() {
    if (have_actions) ::posix_spawn_file_actions_destroy(&actions);
    if (have_attrs) ::posix_spawnattr_destroy(&attrs);
  }
};

// None when the route declines after all (the pidfd variant is missing from the kernel).
std::io::Result<Option<Spawned>> posix_spawn_route(Command& cmd, common::IoSetup& io, CStringArray* envp,
                                                   bool with_pidfd) {
  SpawnAttrs a;
  // The posix_spawn functions return the error number instead of setting errno, which is why each
  // result is turned into an error directly.
  if (int e = ::posix_spawnattr_init(&a.attrs)) return Err(Error::from_raw_os_error(e));
  a.have_attrs = true;
  if (int e = ::posix_spawn_file_actions_init(&a.actions)) return Err(Error::from_raw_os_error(e));
  a.have_actions = true;
  const ChildStdio* streams[3] = {&io.theirs.stdin_, &io.theirs.stdout_, &io.theirs.stderr_};
  for (int target = 0; target < 3; ++target) {
    if (streams[target]->kind() == ChildStdio::Kind::Inherit) continue;
    if (int e = ::posix_spawn_file_actions_adddup2(&a.actions, streams[target]->fd(), target))
      return Err(Error::from_raw_os_error(e));
  }
  if (cmd.cwd_cstr().is_some()) {
    // The pointer is not null here: choose_route sends a command with a directory to the fork
    // route when this function is missing.
    if (int e = ADDCHDIR_NP.get()(&a.actions, cmd.cwd_cstr()->as_ptr())) return Err(Error::from_raw_os_error(e));
  }
  short flags = 0;
  if (cmd.get_pgroup().is_some()) {
    flags |= POSIX_SPAWN_SETPGROUP;
    if (int e = ::posix_spawnattr_setpgroup(&a.attrs, *cmd.get_pgroup())) return Err(Error::from_raw_os_error(e));
  }
  // Does through attributes what do_exec does with signal(): the child starts with the default
  // SIGPIPE action unless the flag was used.
  if (!pal::unix::on_broken_pipe_flag_used()) {
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGPIPE);
    if (int e = ::posix_spawnattr_setsigdefault(&a.attrs, &set)) return Err(Error::from_raw_os_error(e));
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  if (cmd.get_setsid()) flags |= SPAWN_SETSID;
  if (int e = ::posix_spawnattr_setflags(&a.attrs, flags)) return Err(Error::from_raw_os_error(e));

  // Held until the function returns, because with no captured block the spawn reads the live
  // environ, which must not change meanwhile.
  sys::env::unix::EnvReadGuard guard = sys::env::unix::env_read_lock();
  char* const* env_ptr = envp != nullptr ? envp->as_ptr() : environ;
  char* const* argv = cmd.get_argv().as_ptr();
  if (with_pidfd) {
    int pidfd = -1;
    int e = PIDFD_SPAWNP.get()(&pidfd, cmd.program_ptr(), &a.actions, &a.attrs, argv, env_ptr);
    // Nothing has been started and io.ours has not been moved, so spawn can hand the same setup to
    // fork_route. Recording Unsupported sends later pidfd requests straight to the fork.
    if (e == ENOSYS) {
      set_pidfd_support(PidfdSupport::Unsupported);
      return Ok(Option<Spawned>());
    }
    if (e != 0) return Err(Error::from_raw_os_error(e));
    pid_t pid = PIDFD_GETPID.get()(pidfd);
    if (pid < 0) {
      int err = errno;
      ::close(pidfd);
      return Err(Error::from_static(&PID_LOST.by_kind[u8(pal::unix::os::decode_error_kind(err))]));
    }
    return Ok(Option<Spawned>(Spawned{Process(pid, pidfd), ::std::move(io.ours)}));
  }
  pid_t pid;
  if (int e = ::posix_spawnp(&pid, cmd.program_ptr(), &a.actions, &a.attrs, argv, env_ptr))
    return Err(Error::from_raw_os_error(e));
  return Ok(Option<Spawned>(Spawned{Process(pid, -1), ::std::move(io.ours)}));
}

// Probes the pidfd facilities once; an EMFILE from the probe is the spawn's error.
std::io::Result<Unit> probe_pidfd() {
  int fd = raw_pidfd_open(::getpid());
  if (fd < 0) {
    int e = errno;
    // Running out of descriptors says nothing about pidfd support, so the flag stays as it was and
    // a later spawn can probe again.
    if (e == EMFILE) return Err(Error::from_raw_os_error(e));
    set_pidfd_support(PidfdSupport::ProbeFailed);
    return Ok();
  }
  auto* getpid_of = PIDFD_GETPID.get();
  // Both functions must be present, and pidfd_getpid must map the descriptor back to this process.
  // The null test comes first because the last operand calls through the pointer.
  bool ok = getpid_of != nullptr && PIDFD_SPAWNP.get() != nullptr && getpid_of(fd) == ::getpid();
  ::close(fd);
  set_pidfd_support(ok ? PidfdSupport::Supported : PidfdSupport::Unsupported);
  return Ok();
}

// From 2.24 on, glibc's posix_spawn reports a failed exec, such as a missing program, to the
// caller. An unknown version counts as too old and leads to the fork route.
bool glibc_at_least_2_24() {
  Option<pal::unix::os::GlibcVersion> v = pal::unix::os::glibc_version();
  return v.is_some() && (v->major > 2 || (v->major == 2 && v->minor >= 24));
}

// Gathers all that choose_route looks at. The pidfd flag is read at the time of the call, so the
// facts must be gathered again after a probe.
RouteFacts facts_of(Command& cmd) {
  Slice<const u8> program = cmd.get_program();
  return RouteFacts{
      .uid_or_gid = cmd.get_uid().is_some() || cmd.get_gid().is_some(),
      .path_may_change = cmd.env().have_changed_path(),
      .program_has_slash = program.len > 0 && ::memchr(program.ptr, '/', program.len) != nullptr,
      .pre_exec = !cmd.closures().is_empty(),
      .groups = cmd.get_groups().is_some(),
      .chroot = cmd.chroot_cstr().is_some(),
      .wants_pidfd = cmd.get_create_pidfd(),
      .pidfd = pidfd_support(),
      .glibc_at_least_2_24 = glibc_at_least_2_24(),
      .cwd = cmd.cwd_cstr().is_some(),
      .addchdir_available = cmd.cwd_cstr().is_some() && ADDCHDIR_NP.get() != nullptr,
  };
}

}  // namespace

// ---- Statuses -------------------------------------------------------------------------

Str signal_name(i32 signal) {
  // Numbers outside the table, real-time signals among them, give an empty name, and the display
  // code then leaves out the parentheses.
  if (signal < 1 || signal > 31) return ""_s;
  return SIGNAL_NAMES[signal];
}

// Rebuilds the status word waitpid would give from waitid's separate fields, so ExitStatus has one
// encoding. Exit code 3 becomes 0x300, death by signal 9 becomes 9, signal 11 with a core dump
// becomes 139, and a stop by signal 19 becomes 0x137f.
i32 status_from_siginfo(i32 code, i32 status) {
  switch (code) {
    case CLD_EXITED: return (status & 0xff) << 8;
    case CLD_KILLED: return status;
    case CLD_DUMPED: return status | 0x80;
    case CLD_TRAPPED:
    case CLD_STOPPED: return (status << 8) | 0x7f;
    case CLD_CONTINUED: return 0xffff;
    default: core::panicking::panic("internal error: entered unreachable code"_s, QUON_HERE);
  }
}

// Tries exit, killing signal, stop and continue in turn, and prints the raw word if none fits.
// Signal 11 with a core dump reads "signal: 11 (SIGSEGV) (core dumped)"; a signal without a name
// shows just its number.
core::fmt::Result display_exit_status(const void* p, Formatter* f) {
  ExitStatus s = *static_cast<const ExitStatus*>(p);
  if (Option<i32> c = s.code()) {
    Args<"exit status: {}"> m{arg(&*c, core::fmt::num::display_i32)};
    return f->write_fmt(m.get());
  }
  if (Option<i32> sig = s.signal()) {
    Str name = signal_name(*sig);
    Str open = name.len ? " ("_s : ""_s, close = name.len ? ")"_s : ""_s;
    Str core_note = s.core_dumped() ? " (core dumped)"_s : ""_s;
    Args<"signal: {}{}{}{}{}"> m{arg(&*sig, core::fmt::num::display_i32), arg(&open, core::fmt::display_str),
                                arg(&name, core::fmt::display_str), arg(&close, core::fmt::display_str),
                                arg(&core_note, core::fmt::display_str)};
    return f->write_fmt(m.get());
  }
  if (Option<i32> sig = s.stopped_signal()) {
    Str name = signal_name(*sig);
    Str open = name.len ? " ("_s : ""_s, close = name.len ? ")"_s : ""_s;
    Args<"stopped (not terminated) by signal: {}{}{}{}"> m{
        arg(&*sig, core::fmt::num::display_i32), arg(&open, core::fmt::display_str),
        arg(&name, core::fmt::display_str), arg(&close, core::fmt::display_str)};
    return f->write_fmt(m.get());
  }
  if (s.continued()) return f->write_str("continued (WIFCONTINUED)"_s);
  i32 w = s.into_raw();
  Args<"unrecognised wait status: {} {:#x}"> m{arg(&w, core::fmt::num::display_i32),
                                               arg(&w, core::fmt::num::lower_hex_i32)};
  return f->write_fmt(m.get());
}

// Prints the raw status word, not the exit code: exit code 3 shows as "unix_wait_status(768)".
core::fmt::Result debug_exit_status(const void* p, Formatter* f) {
  i32 w = static_cast<const ExitStatus*>(p)->into_raw();
  return f->debug_tuple_field1_finish("unix_wait_status"_s, core::fmt::debug_ref<core::fmt::num::debug_i32>(&w));
}

// ---- Process --------------------------------------------------------------------------

Process& Process::operator=(Process&& o) {
  // Without this check a self-assignment would close the pidfd and then lose it.
  if (this != &o) {
    if (pidfd_ != -1) ::close(pidfd_);
    pid_ = o.pid_, status_ = o.status_, pidfd_ = o.pidfd_;
    // The pidfd has one owner; clearing it in the source keeps the source's destructor from
    // closing it a second time.
    o.pidfd_ = -1;
  }
  return *this;
}

// Closes the pidfd only. The child is neither waited for nor killed, so one that was not reaped
// keeps running or stays a zombie.
Process::~Process() {
  if (pidfd_ != -1) ::close(pidfd_);
}

std::io::Result<ExitStatus> pidfd_wait(i32 pidfd) {
  for (;;) {
    siginfo_t si;
    ::memset(&si, 0, sizeof si);
    if (::waitid(ID_PIDFD, id_t(pidfd), &si, WEXITED) == 0)
      return Ok(ExitStatus(status_from_siginfo(si.si_code, si.si_status)));
    Error e = Error::last_os_error();
    // Waits repeat on EINTR like every other wait of the library.
    if (!e.is_interrupted()) return Err(::std::move(e));
  }
}

std::io::Result<Option<ExitStatus>> pidfd_try_wait(i32 pidfd) {
  siginfo_t si;
  ::memset(&si, 0, sizeof si);
  auto r = cvt_r([&] { return ::waitid(ID_PIDFD, id_t(pidfd), &si, WEXITED | WNOHANG); });
  if (r.is_err()) return Err(::std::move(r.err()));
  // With WNOHANG, waitid also succeeds when no child has exited. The zeroed si_pid tells the cases
  // apart, so the memset above is needed.
  if (si.si_pid == 0) return Ok(Option<ExitStatus>());
  return Ok(Option<ExitStatus>(ExitStatus(status_from_siginfo(si.si_code, si.si_status))));
}

std::io::Result<Unit> pidfd_send_signal(i32 pidfd, i32 signal) {
  auto r = cvt(long(::syscall(SYS_PIDFD_SEND_SIGNAL, pidfd, signal, nullptr, 0)));
  if (r.is_err()) return Err(::std::move(r.err()));
  return Ok();
}

std::io::Result<ExitStatus> Process::wait() {
  // A child can be reaped only once. Later calls must answer from the stored status, as another
  // waitpid would fail or could hit a new child with the same pid.
  if (status_.is_some()) return Ok(*status_);
  if (pidfd_ != -1) {
    auto r = pidfd_wait(pidfd_);
    if (r.is_err()) return r;
    status_ = r.value();
    return r;
  }
  int st = 0;
  auto r = cvt_r([&] { return ::waitpid(pid_, &st, 0); });
  if (r.is_err()) return Err(::std::move(r.err()));
  status_ = ExitStatus(st);
  return Ok(ExitStatus(st));
}

std::io::Result<Option<ExitStatus>> Process::try_wait() {
  if (status_.is_some()) return Ok(status_);
  if (pidfd_ != -1) {
    auto r = pidfd_try_wait(pidfd_);
    if (r.is_ok() && r.value().is_some()) status_ = r.value();
    return r;
  }
  int st = 0;
  auto r = cvt(::waitpid(pid_, &st, WNOHANG));
  if (r.is_err()) return Err(::std::move(r.err()));
  // A return of 0 means the child is still running, so nothing is stored and a later call asks the
  // kernel again.
  if (r.value() == 0) return Ok(Option<ExitStatus>());
  status_ = ExitStatus(st);
  return Ok(status_);
}

std::io::Result<Unit> Process::send_signal(i32 signal) {
  // Reaped: the pid may belong to another process by now.
  if (status_.is_some()) return Ok();
  // A pidfd refers to the process itself, so unlike a pid it cannot come to mean another process.
  if (pidfd_ != -1) return pidfd_send_signal(pidfd_, signal);
  auto r = cvt(::kill(pid_, signal));
  if (r.is_err()) return Err(::std::move(r.err()));
  return Ok();
}

// ---- Route ----------------------------------------------------------------------------

PidfdSupport pidfd_support() { return PidfdSupport(PIDFD_SUPPORT.load(::std::memory_order_relaxed)); }
void set_pidfd_support(PidfdSupport s) { PIDFD_SUPPORT.store(u8(s), ::std::memory_order_relaxed); }

// Decides from the facts alone. Conditions that force a fork whatever the pidfd support come
// first, so such a command never triggers the probe.
Route choose_route(const RouteFacts& f) {
  if (f.uid_or_gid) return Route::Fork;
  // A new PATH must be searched by the library, which only the fork route does.
  if (f.path_may_change && !f.program_has_slash) return Route::Fork;
  // The attributes and file actions posix_spawn_route sets up cannot run a callback, set
  // supplementary groups or change the root, so these need do_exec in a forked child.
  if (f.pre_exec || f.groups || f.chroot) return Route::Fork;
  if (f.wants_pidfd) {
    if (f.pidfd == PidfdSupport::Unsupported) return Route::Fork;
    // The caller probes and then chooses again. That second choice can still be Fork, because the
    // glibc and directory checks below have not been made yet.
    if (f.pidfd == PidfdSupport::Unknown) return Route::ProbePidfd;
  }
  if (!f.glibc_at_least_2_24) return Route::Fork;
  if (f.cwd && !f.addchdir_available) return Route::Fork;
  // A pidfd request whose support is ProbeFailed ends up as PosixSpawn: the child starts, but its
  // Process holds no pidfd.
  return f.wants_pidfd && f.pidfd == PidfdSupport::Supported ? Route::PidfdSpawn : Route::PosixSpawn;
}

// ---- Spawn and exec -------------------------------------------------------------------

std::io::Result<Spawned> spawn(Command& cmd, common::Stdio::Kind default_, bool needs_stdin,
                               ChildFirstStep first_step) {
  // Must come before the saw_nul test, because capturing the environment can itself find a NUL and
  // set the flag.
  Option<CStringArray> envp = cmd.capture_env();
  if (cmd.saw_nul()) return Err(Error::from_static(&std::io::error::const_error::NUL_IN_SPAWN_DATA));
  auto io = cmd.setup_io(default_, needs_stdin);
  if (io.is_err()) return Err(::std::move(io.err()));
  // Null means the child inherits the environment as it is; both routes then use the live environ.
  CStringArray* block = envp.is_some() ? &*envp : nullptr;
  Route route = choose_route(facts_of(cmd));
  if (route == Route::ProbePidfd) {
    auto p = probe_pidfd();
    if (p.is_err()) return Err(::std::move(p.err()));
    // The probe has now stored its result, so this choice is normally a route that can be carried
    // out.
    route = choose_route(facts_of(cmd));
  }
  if (route != Route::Fork) {
    auto r = posix_spawn_route(cmd, io.value(), block, route == Route::PidfdSpawn);
    if (r.is_err()) return Err(::std::move(r.err()));
    // An empty result means pidfd_spawnp was refused with ENOSYS, and control falls through to the
    // fork.
    if (r.value().is_some()) return Ok(::std::move(*r.value()));
  }
  return fork_route(cmd, io.value(), block, first_step);
}

// Returns only on failure. Steps of do_exec that had already succeeded, such as replaced streams,
// a new directory or changed ids, stay in effect in the calling process; only environ is put back.
Error exec(Command& cmd) {
  Option<CStringArray> envp = cmd.capture_env();
  if (cmd.saw_nul()) return Error::from_static(&std::io::error::const_error::NUL_IN_SPAWN_DATA);
  auto io = cmd.setup_io(common::Stdio::Kind::Inherit, true);
  if (io.is_err()) return ::std::move(io.err());
  // Taken after capture_env, which uses the environment lock itself, and held while do_exec swaps
  // and reads environ.
  sys::env::unix::EnvReadGuard guard = sys::env::unix::env_read_lock();
  return do_exec(cmd, io.value().theirs, envp.is_some() ? &*envp : nullptr);
}

}  // namespace quon::std::sys::process::unix::unix
