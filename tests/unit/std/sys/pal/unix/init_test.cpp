// Standard-descriptor repair and the SIGPIPE policy, driven by scripted results of the
// calls they make.
//
// The unit-test executable defines poll, fcntl, open64, dup and signal, which interposes
// the library's calls too. Without a script they are the C library's own; while a script
// is active they touch nothing, answer from the script and append their call to a log
// (`signal` can be made to fail for SIGPIPE). Each repair runs in a forked child, so one
// that aborts (as it must when it cannot repair, or wrongly) ends only the child; the
// parent gets the log and whether the child aborted.
#include "std/sys/pal/unix/init.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct PollStep {
  int result;       // -1, or the count of records with events
  int error;        // errno when -1
  short nval_mask;  // bit i: record i comes back with POLLNVAL
};

struct Script {
  std::vector<PollStep> polls = {};
  int fcntl_ebadf_mask = 0;  // bit i: fcntl(i, F_GETFD) fails with EBADF
  int fcntl_eio_mask = 0;    // bit i: fcntl(i, F_GETFD) fails with some other error
  std::vector<int> opens = {};  // results of open64 in turn (-1: failure)
  std::vector<int> dups = {};   // results of dup in turn (-1: failure)
};

Script* g_script = nullptr;
int g_log_fd = -1;
// While set, setting SIGPIPE's disposition fails.
bool g_signal_fails = false;
size_t g_poll_i = 0, g_open_i = 0, g_dup_i = 0;

void log_call(const std::string& what) {
  std::string entry = what + ' ';
  (void)!::syscall(SYS_write, g_log_fd, entry.data(), entry.size());
}

template <class F>
F next_real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Running past the end of a script: a value that the repair would accept, so that the
// log, not an abort, shows the surplus call.
constexpr int PAST_SCRIPT_FD = 90;

struct Outcome {
  std::string log;
  bool aborted;
};

// Runs the repair under `s` in a child process; the log of the calls it made (as far as it
// got) and whether it ended by abort.
Outcome repair(const Script& s) {
  int fds[2];
  if (pipe(fds) != 0) return {"(pipe failed)", false};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    g_script = const_cast<Script*>(&s);
    // The log goes out call by call, so an abort still leaves what came before it.
    g_log_fd = fds[1];
    quon::std::sys::pal::unix::sanitize_standard_fds();
    _exit(0);
  }
  close(fds[1]);
  std::string log;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) log.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!log.empty() && log.back() == ' ') log.pop_back();
  return {log, WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT};
}

}  // namespace

extern "C" {

int poll(struct pollfd* fds, nfds_t n, int timeout) {
  if (g_script == nullptr) return next_real<int (*)(pollfd*, nfds_t, int)>("poll")(fds, n, timeout);
  log_call("poll");
  if (n != 3 || timeout != 0) log_call("(bad poll arguments)");
  for (nfds_t i = 0; i < n; ++i)
    if (fds[i].fd != int(i) || fds[i].events != 0) log_call("(bad poll record)");
  if (g_poll_i >= g_script->polls.size()) {
    log_call("(past script)");
    for (nfds_t i = 0; i < n; ++i) fds[i].revents = 0;
    return 0;
  }
  PollStep s = g_script->polls[g_poll_i++];
  for (nfds_t i = 0; i < n; ++i) fds[i].revents = (s.nval_mask >> i) & 1 ? POLLNVAL : 0;
  if (s.result == -1) errno = s.error;
  return s.result;
}

int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  long arg = va_arg(ap, long);
  va_end(ap);
  if (g_script == nullptr) return next_real<int (*)(int, int, ...)>("fcntl")(fd, cmd, arg);
  log_call("fcntl" + std::to_string(fd));
  if (cmd != F_GETFD) log_call("(not F_GETFD)");
  if ((g_script->fcntl_ebadf_mask >> fd) & 1) {
    errno = EBADF;
    return -1;
  }
  if ((g_script->fcntl_eio_mask >> fd) & 1) {
    errno = EIO;
    return -1;
  }
  return 0;
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int mode = va_arg(ap, int);
  va_end(ap);
  if (g_script == nullptr) return next_real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
  log_call("open");
  if (strcmp(path, "/dev/null") != 0 || flags != O_RDWR || mode != 0) log_call("(bad open)");
  if (g_open_i >= g_script->opens.size()) {
    log_call("(past script)");
    return PAST_SCRIPT_FD;
  }
  int r = g_script->opens[g_open_i++];
  if (r == -1) errno = EMFILE;
  return r;
}

sighandler_t signal(int sig, sighandler_t handler) noexcept {
  if (g_signal_fails && sig == SIGPIPE) {
    errno = EINVAL;
    return SIG_ERR;
  }
  return next_real<sighandler_t (*)(int, sighandler_t)>("signal")(sig, handler);
}

int dup(int fd) noexcept {
  if (g_script == nullptr) return next_real<int (*)(int)>("dup")(fd);
  log_call("dup" + std::to_string(fd));
  if (g_dup_i >= g_script->dups.size()) {
    log_call("(past script)");
    return PAST_SCRIPT_FD;
  }
  int r = g_script->dups[g_dup_i++];
  if (r == -1) errno = EMFILE;
  return r;
}

}  // extern "C"

namespace {

TEST(SanitizeStandardFds, RepairsWhatPollOrTheProbesReportClosed) {
  struct Case {
    const char* what;
    Script script;
    const char* log;
    bool aborts;
  } cases[] = {
      {"nothing closed", {{{0, 0, 0}}}, "poll", false},
      {"interrupted polls are repeated",
       {{{-1, EINTR, 0}, {-1, EINTR, 0}, {1, 0, 0b010}}, 0, 0, {1}},
       "poll poll poll open", false},
      // One open of /dev/null; the later repairs duplicate it.
      {"all three closed", {{{3, 0, 0b111}}, 0, 0, {0}, {1, 2}}, "poll open dup0 dup0", false},
      {"0 and 2 closed", {{{2, 0, 0b101}}, 0, 0, {0}, {2}}, "poll open dup0", false},
      // A failed duplicate falls back to a fresh open, which later repairs then duplicate.
      {"dup fails", {{{3, 0, 0b111}}, 0, 0, {0, 1}, {-1, 2}}, "poll open dup0 open dup1", false},
      // poll refused (descriptor limit, shortage): each descriptor is probed in turn, and
      // only EBADF means closed.
      {"EINVAL", {{{-1, EINVAL, 0}}, 0b010, 0b100, {1}}, "poll fcntl0 fcntl1 open fcntl2", false},
      {"EAGAIN", {{{-1, EAGAIN, 0}}, 0b101, 0, {0}, {2}}, "poll fcntl0 open fcntl1 fcntl2 dup0",
       false},
      {"ENOMEM", {{{-1, ENOMEM, 0}}}, "poll fcntl0 fcntl1 fcntl2", false},
      // Beyond repair: abort at once, without a word (standard error may be what is missing).
      {"other poll error", {{{-1, EFAULT, 0}}}, "poll", true},
      {"other poll error", {{{-1, EPERM, 0}}}, "poll", true},
      {"reopen after poll fails", {{{2, 0, 0b011}}, 0, 0, {-1}}, "poll open", true},
      {"reopen after probing fails", {{{-1, EINVAL, 0}}, 0b100, 0, {-1}},
       "poll fcntl0 fcntl1 fcntl2 open", true},
      {"dup and fresh open fail", {{{2, 0, 0b011}}, 0, 0, {0, -1}, {-1}}, "poll open dup0 open",
       true},
  };
  for (const Case& c : cases) {
    Outcome o = repair(c.script);
    EXPECT_EQ(o.log, c.log) << c.what;
    EXPECT_EQ(o.aborted, c.aborts) << c.what;
  }
}

// A SIGPIPE disposition that cannot be set is fatal; the inherit policy never tries.
TEST(SigpipePolicyDeathTest, FailureToSetTheDispositionIsFatal) {
  namespace pal = quon::std::sys::pal::unix;
  for (quon::u8 policy : {pal::sigpipe::DEFAULT, pal::sigpipe::SIG_IGNORE, pal::sigpipe::SIG_DEFAULT}) {
    EXPECT_EXIT(
        {
          g_signal_fails = true;
          pal::init(0, nullptr, policy);
        },
        testing::KilledBySignal(SIGABRT),
        "^fatal runtime error: assertion failed: signal\\(libc::SIGPIPE, handler\\) != "
        "libc::SIG_ERR, aborting\n$")
        << int(policy);
  }
  EXPECT_EXIT(
      {
        g_signal_fails = true;
        pal::init(0, nullptr, pal::sigpipe::INHERIT);
        _exit(pal::on_broken_pipe_flag_used() ? 7 : 8);
      },
      testing::ExitedWithCode(7), "^$");
}

}  // namespace
