// Spawns children through the library's Command and reports what happened on fd 1, one
// "key:value" line per fact. argv[1] names the scenario, argv[2] the route where it has one:
// "posix" (nothing that needs fork) or "fork" (a no-op callback before exec forces it).
// The program's own `fork` and `posix_spawnp` count their calls, so the report says which
// route the library took ("route:fork", "route:posix").
//
// The SIGPIPE policy of this program's start-up comes from QUON_SIGPIPE_POLICY (default 0).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "interleave.h"
#include "program.h"
#include "std/os/linux/process.h"
#include "std/os/unix/process.h"
#include "std/process.h"

namespace q = quon;
using q::i32;
using q::Ok;
using q::Err;
using q::Option;
using q::Slice;
using q::u8;
using q::Unit;
using q::operator""_s;
using q::std::ffi::os_str::OsStr;
using q::std::process::Command;
using q::std::process::Stdio;

#include "spawn_counters.h"

namespace {

OsStr os(const char* s) { return OsStr::from_bytes(Slice<const u8>{reinterpret_cast<const u8*>(s), strlen(s)}); }

void line(const char* key, const std::string_view value) {
  prog::say(1, key);
  prog::say(1, ":");
  if (write(1, value.data(), value.size()) < 0) {
  }
  prog::say(1, "\n");
}
void line(const char* key, long long n) { line(key, std::to_string(n)); }

std::string sibling(const char* name) {
  std::string self = prog::arg(0);
  return self.substr(0, self.rfind('/') + 1) + name;
}

bool fork_route() { return prog::arg_is(2, "fork"); }

Command& route(Command& c) {
  if (fork_route())
    q::std::os::unix::process::pre_exec(c, [] { return q::std::io::Result<Unit>(Ok()); });
  return c;
}

void report_route() { line("route", spawn_route_taken()); }

// "none" when this process has no child left (running or a zombie).
const char* leftover_children() {
  int st;
  pid_t p = waitpid(-1, &st, WNOHANG);
  if (p == -1 && errno == ECHILD) return "none";
  return p == 0 ? "running" : "zombie";
}

void report_error(const q::std::io::Error& e) {
  Option<i32> code = e.raw_os_error();
  line("error", code.is_some() ? *code : -1);
}

std::string text_of(const q::alloc::vec::Vec<u8>& v) { return std::string(reinterpret_cast<const char*>(v.as_ptr()), v.len()); }

std::string display_status(q::std::process::ExitStatus s) {
  q::alloc::string::String out;
  q::core::fmt::format_args::Args<"{}"> m{q::core::fmt::format_args::arg(&s, q::std::process::display_exit_status)};
  (void)q::core::fmt::write(out.as_write(), m.get());
  return std::string(out.as_str().ptr, out.as_str().len);
}

// ---- Scenarios ------------------------------------------------------------------------

int open_fds() {
  int n = 0;
  for (int fd = 3; fd < 4096; ++fd) n += fcntl(fd, F_GETFD) != -1;
  return n;
}

// argv[3] "pidfd": the child sends its pidfd before the exec fails; the parent must not
// keep it ("new_fds:0").
int missing() {
  Command c(os("/nonexistent/quon-no-such-program"));
  route(c);
  if (prog::arg_is(3, "pidfd")) q::std::os::linux::process::create_pidfd(c, true);
  int before = open_fds();
  auto r = c.spawn();
  report_route();
  if (r.is_ok()) return line("spawned", "yes"), 1;
  report_error(r.err());
  line("children", leftover_children());
  line("new_fds", open_fds() - before);
  return 0;
}

int pre_exec_error() {
  Command a(os("/bin/true"));
  q::std::os::unix::process::pre_exec(a, [] { return q::std::io::Result<Unit>(Err(q::std::io::Error::other("refused"_s))); });
  auto r = a.spawn();
  if (r.is_err()) report_error(r.err());
  Command b(os("/bin/true"));
  q::std::os::unix::process::pre_exec(b, [] { return q::std::io::Result<Unit>(Err(q::std::io::Error::from_raw_os_error(EACCES))); });
  auto s = b.spawn();
  if (s.is_err()) report_error(s.err());
  line("children", leftover_children());
  return 0;
}

// argv[3]: a folder holding an executable "quon-path-probe"; the parent's PATH is that
// folder too (the test sets it). "set": the child's PATH is the folder; "removed": the
// child has no PATH at all, so the C library's default search applies, which does not
// look there.
int path(const char* mode) {
  Command c(os("quon-path-probe"));
  if (strcmp(mode, "set") == 0) c.env(os("PATH"), os(prog::arg(3)));
  else if (strcmp(mode, "cleared") == 0) c.env_clear();
  else c.env_remove(os("PATH"));
  auto r = c.output();
  report_route();
  if (r.is_err()) return report_error(r.err()), 0;
  line("out", text_of(r.value().stdout_));
  return 0;
}

// The child's stdout is this process's fd 2 and its stderr this process's fd 1.
int swapped_streams() {
  Command c(os("/bin/sh"));
  c.arg(os("-c")).arg(os("echo to-out; echo to-err >&2"));
  route(c);
  c.stdout(Stdio::from_fd(q::std::sys::fd::unix::FileDesc::from_raw_fd(2)));
  c.stderr(Stdio::from_fd(q::std::sys::fd::unix::FileDesc::from_raw_fd(1)));
  auto st = c.status();
  report_route();
  if (st.is_err()) return report_error(st.err()), 0;
  return st.value().success() ? 0 : 1;
}

int sigpipe_of_child() {
  Command c(os("/bin/cat"));
  c.arg(os("/proc/self/status"));
  route(c);
  auto r = c.output();
  report_route();
  if (r.is_err()) return report_error(r.err()), 0;
  std::string s = text_of(r.value().stdout_);
  size_t at = s.find("SigIgn:");
  if (at == std::string::npos) return 1;
  unsigned long long mask = strtoull(s.c_str() + at + 7, nullptr, 16);
  line("sigpipe", (mask & (1ull << (SIGPIPE - 1))) ? "ignored" : "default");
  return 0;
}

int only_standard_fds() {
  // Whatever this program inherited beyond 0-2 is not the library's doing: close it first.
  for (int fd = 3; fd < 4096; ++fd) close(fd);
  // A file, a pipe, a socket pair and (where the kernel has them) a pidfd, all open here.
  int file = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  int p[2], s[2];
  if (file < 0 || pipe2(p, O_CLOEXEC) != 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s) != 0) return 2;
  long pidfd = syscall(434, getpid(), 0);
  line("pidfd", pidfd >= 0 ? "yes" : "no");
  Command c(os(sibling("list_fds").c_str()));
  route(c);
  if (prog::arg_is(3, "pidfd")) q::std::os::linux::process::create_pidfd(c, true);
  auto r = c.output();
  report_route();
  if (r.is_err()) return report_error(r.err()), 0;
  std::string out = text_of(r.value().stdout_);
  line("child", out.substr(0, out.size() - 1));
  return 0;
}

int interleaved_output() {
  unsigned long n = 1 << 20;
  Command c(os(sibling("interleave").c_str()));
  c.arg(os(std::to_string(n).c_str())).arg(os("3001"));
  route(c);
  auto r = c.output();
  report_route();
  if (r.is_err()) return report_error(r.err()), 0;
  const auto& o = r.value();
  line("status", display_status(o.status));
  line("out_len", o.stdout_.len());
  line("err_len", o.stderr_.len());
  bool exact = o.stdout_.len() == n && o.stderr_.len() == n;
  for (unsigned long i = 0; exact && i < n; ++i)
    exact = o.stdout_.as_ptr()[i] == interleave_byte(1, i) && o.stderr_.as_ptr()[i] == interleave_byte(2, i);
  line("exact", exact ? "yes" : "no");
  return 0;
}

int killed() {
  Command c(os("/bin/sleep"));
  c.arg(os("30"));
  route(c);
  if (prog::arg_is(3, "pidfd")) q::std::os::linux::process::create_pidfd(c, true);
  auto r = c.spawn();
  if (r.is_err()) return report_error(r.err()), 0;
  q::std::process::Child& child = r.value();
  line("has_pidfd", q::std::os::linux::process::pidfd(child) >= 0 ? "yes" : "no");
  auto running = child.try_wait();
  line("try_wait", running.is_ok() && running.value().is_none() ? "running" : "other");
  line("kill", child.kill().is_ok() ? "ok" : "failed");
  auto st = child.wait();
  if (st.is_err()) return report_error(st.err()), 0;
  line("status", display_status(st.value()));
  // Reaped: a second kill sends nothing and succeeds; the status stays cached.
  line("kill_again", child.kill().is_ok() ? "ok" : "failed");
  auto again = child.try_wait();
  line("cached", again.is_ok() && again.value().is_some() && display_status(*again.value()) == display_status(st.value())
                    ? "yes"
                    : "no");
  line("children", leftover_children());
  return 0;
}

void on_alarm(int) {}

// A timer interrupts the waits every millisecond; every wait must still end with the
// child's status, and a failed exec on the fork route must still be reaped.
int interrupted_waits() {
  struct sigaction sa{};
  sa.sa_handler = on_alarm;  // no SA_RESTART: blocking calls fail with EINTR
  sigaction(SIGALRM, &sa, nullptr);
  itimerval t{{0, 1000}, {0, 1000}};
  setitimer(ITIMER_REAL, &t, nullptr);
  for (int with_pidfd = 0; with_pidfd < 2; ++with_pidfd) {
    Command c(os("/bin/sh"));
    c.arg(os("-c")).arg(os("sleep 0.2; exit 3"));
    route(c);
    q::std::os::linux::process::create_pidfd(c, with_pidfd == 1);
    auto r = c.spawn();
    if (r.is_err()) return report_error(r.err()), 0;
    auto st = r.value().wait();
    if (st.is_err()) report_error(st.err());
    else line(with_pidfd ? "pidfd_wait" : "pid_wait", display_status(st.value()));
  }
  Command m(os("/nonexistent/quon-no-such-program"));
  q::std::os::unix::process::pre_exec(m, [] {
    // Slow the child down so that the parent's reap sees the timer.
    volatile int spin = 0;
    while (spin < 2000000) spin = spin + 1;
    return q::std::io::Result<Unit>(Ok());
  });
  q::std::os::linux::process::create_pidfd(m, true);
  auto r = m.spawn();
  if (r.is_ok()) line("missing", "spawned");
  else report_error(r.err());
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  line("children", leftover_children());
  return 0;
}

// The child's own /proc/self/stat: whether it leads its process group and its session.
int group_and_session() {
  for (int which = 0; which < 2; ++which) {
    Command c(os("/bin/cat"));
    c.arg(os("/proc/self/stat"));
    route(c);
    if (which == 0) q::std::os::unix::process::process_group(c, 0);
    else q::std::os::unix::process::setsid(c, true);
    if (fork_route()) {
      // Credentials force the fork route too; these are the ones this process has.
      q::std::os::unix::process::uid(c, getuid());
      q::std::os::unix::process::gid(c, getgid());
    }
    auto r = c.output();
    if (r.is_err()) return report_error(r.err()), 0;
    long pid, ppid, pgrp, session;
    char state;
    std::string stat = text_of(r.value().stdout_);
    size_t close_paren = stat.rfind(')');
    if (sscanf(stat.c_str(), "%ld", &pid) != 1 ||
        sscanf(stat.c_str() + close_paren + 1, " %c %ld %ld %ld", &state, &ppid, &pgrp, &session) != 4)
      return 1;
    line(which == 0 ? "group_leader" : "session_leader", (which == 0 ? pgrp : session) == pid ? "yes" : "no");
    line(which == 0 ? "same_session" : "new_group", which == 0 ? (session == getsid(0) ? "yes" : "no")
                                                              : (pgrp == pid ? "yes" : "no"));
  }
  report_route();
  return 0;
}

// Replaces this program with a shell; a missing program comes back as the error instead.
int exec_in_place() {
  Command missing(os("/nonexistent/quon-no-such-program"));
  q::std::io::Error e = q::std::os::unix::process::exec(missing);
  report_error(e);
  Command c(os("/bin/sh"));
  c.arg(os("-c")).arg(os("echo replaced $0 $QUON_EXEC_MARK")).arg(os("shell"));
  c.env(os("QUON_EXEC_MARK"), os("1"));
  q::std::io::Error e2 = q::std::os::unix::process::exec(c);
  report_error(e2);
  return 1;
}

int nul_in_argument() {
  const u8 bytes[] = {'a', 0, 'b'};
  Command c(os("/bin/true"));
  c.arg(OsStr::from_bytes(Slice<const u8>{bytes, 3}));
  auto r = c.spawn();
  if (r.is_ok()) return 1;
  q::alloc::string::String out;
  q::core::fmt::format_args::Args<"{}"> m{q::core::fmt::format_args::arg(&r.err(), q::std::io::error::display_error)};
  (void)q::core::fmt::write(out.as_write(), m.get());
  line("error", std::string(out.as_str().ptr, out.as_str().len));
  line("forks", fork_calls + posix_spawn_calls);
  return 0;
}

quon::i32 body() {
  const char* s = prog::arg(1);
  if (s == nullptr) return 2;
  std::string scenario = s;
  if (scenario == "missing") return missing();
  if (scenario == "pre_exec_error") return pre_exec_error();
  if (scenario == "path") return path(prog::arg(2));
  if (scenario == "swapped_streams") return swapped_streams();
  if (scenario == "sigpipe") return sigpipe_of_child();
  if (scenario == "only_standard_fds") return only_standard_fds();
  if (scenario == "interleaved_output") return interleaved_output();
  if (scenario == "killed") return killed();
  if (scenario == "interrupted_waits") return interrupted_waits();
  if (scenario == "nul_in_argument") return nul_in_argument();
  if (scenario == "group_and_session") return group_and_session();
  if (scenario == "exec") return exec_in_place();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* policy = getenv("QUON_SIGPIPE_POLICY");
  return quon::support::quon_main(argc, argv, body, quon::u8(policy != nullptr ? atoi(policy) : 0));
}
