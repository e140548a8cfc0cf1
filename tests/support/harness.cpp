/*
 * Runs one program as a child process and gathers its output and its ending into one result. run
 * prepares argv, environment and pipes before the fork, because the child must not allocate memory
 * between fork and exec. exec_child then puts the prepared ends on descriptors 0 to 2 and applies
 * signals and limits. The parent closes its copies of the child's ends, polls the pipes until they
 * close or time runs out, and reaps the child last.
 */
#include "support/harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>

extern char** environ;

namespace quon_test {

namespace {

// Monotonic, so setting the wall clock cannot move a deadline. 2 s and 500000000 ns give 2500.
long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// One standard descriptor of the child as prepared in the parent: `child_end` becomes the
// child's descriptor, `parent_end` is what the parent reads or writes (-1 when none).
struct Plumbing {
  Stream mode = Stream::DevNull;
  int child_end = -1;
  int parent_end = -1;
};

bool make_plumbing(int fd, Stream mode, Plumbing& p) {
  // DevNull and Closed need no pipe: both ends stay -1 and exec_child acts on the mode alone.
  p.mode = mode;
  if (mode != Stream::Pipe && mode != Stream::BrokenPipe) return true;
  int fds[2];
  // Close-on-exec makes the child's spare copies of the pipe ends vanish at exec; the copies made
  // by dup2 do not carry the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  bool child_reads = fd == 0;
  p.child_end = child_reads ? fds[0] : fds[1];
  p.parent_end = child_reads ? fds[1] : fds[0];
  // With the parent's end closed before the fork, the child holds the sole end, so its writes find
  // no reader.
  if (mode == Stream::BrokenPipe) {
    close(p.parent_end);
    p.parent_end = -1;
    return true;
  }
  // The parent's ends never block: a large stdin write must not stall while the child
  // waits for us to drain its output.
  fcntl(p.parent_end, F_SETFL, fcntl(p.parent_end, F_GETFL) | O_NONBLOCK);
  return true;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const ChildSpec& spec, Plumbing (&plumbing)[3], const char* path,
                             char* const* argv, char* const* envp) {
  for (int fd = 0; fd < 3; ++fd) {
    Plumbing& p = plumbing[fd];
    if (p.child_end != -1) {
      if (p.child_end == fd) {
        fcntl(fd, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
      } else if (dup2(p.child_end, fd) == -1) {
        _exit(127);
      }
    } else if (p.mode == Stream::DevNull) {
      // Opened without O_CLOEXEC because the descriptor may land on fd itself and must then
      // survive exec.
      int n = open("/dev/null", O_RDWR);
      if (n == -1) _exit(127);
      if (n != fd) {
        dup2(n, fd);
        close(n);
      }
    }
  }
  for (int fd = 0; fd < 3; ++fd)
    if (plumbing[fd].mode == Stream::Closed) close(fd);

  // The test process ignores SIGPIPE; the program must not inherit that by accident.
  signal(SIGPIPE, SIG_DFL);
  // Applied after the SIGPIPE reset, so a test can still ask for SIGPIPE to be ignored.
  for (const SignalDisposition& d : spec.signals) signal(d.signal, d.handler);
  // A signal mask survives both fork and exec, so one blocked in the test thread would stay
  // blocked in the program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  // Lowered after the descriptors are in place, since a small limit could make the open or dup2
  // calls above fail.
  if (spec.max_open_files) {
    rlimit lim;
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = rlim_t(*spec.max_open_files);
    if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(127);
  }
  if (spec.stack_limit) {
    rlimit lim;
    getrlimit(RLIMIT_STACK, &lim);
    lim.rlim_cur = rlim_t(*spec.stack_limit);
    if (setrlimit(RLIMIT_STACK, &lim) != 0) _exit(127);
  }
  if (spec.no_core_dump) {
    rlimit lim{0, 0};
    if (setrlimit(RLIMIT_CORE, &lim) != 0) _exit(127);
  }
  // execve returns only on failure; the message then reaches the result's err if stderr is
  // captured.
  execve(path, argv, envp);
  static const char msg[] = "harness: exec failed\n";
  if (write(2, msg, sizeof msg - 1) < 0) {
  }
  _exit(127);
}

ChildResult harness_failure(const char* what) {
  ChildResult r;
  r.exited = true;
  r.code = 127;
  r.err = std::string("harness: ") + what + ": " + strerror(errno);
  return r;
}

}  // namespace

// The timeout is tested first because a child killed by the harness also has signaled set, with
// SIGKILL.
std::string ChildResult::describe() const {
  if (timed_out) return "timed out";
  if (exited) return "exit " + std::to_string(code);
  if (signaled) return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  return "unknown";
}

std::string program_path(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return std::string(QUON_PROGRAM_DIR) + "/" + name;
}

ChildResult run(const ChildSpec& spec) {
  // Writing stdin to a child that has stopped reading must not kill the test process.
  signal(SIGPIPE, SIG_IGN);

  std::string path = program_path(spec.program);
  // The strings must all be stored before their pointers are taken: growing the vector later would
  // move them and leave argv dangling.
  std::vector<std::string> arg_store{path};
  arg_store.insert(arg_store.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv;
  for (std::string& a : arg_store) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The map keeps one value per name, so overrides replace inherited entries. Splitting at the
  // first '=' turns "A=b=c" into name A and value "b=c".
  std::map<std::string, std::string> env_map;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* eq = strchr(*e, '=');
    if (eq != nullptr) env_map[std::string(*e, size_t(eq - *e))] = eq + 1;
  }
  for (const auto& [key, value] : spec.env) {
    if (value)
      env_map[key] = *value;
    else
      env_map.erase(key);
  }
  std::vector<std::string> env_store;
  for (const auto& [key, value] : env_map) env_store.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  Stream modes[3] = {spec.stdin_mode, spec.stdout_mode, spec.stderr_mode};
  for (int fd : spec.close_fds)
    if (fd >= 0 && fd < 3) modes[fd] = Stream::Closed;
  Plumbing plumbing[3];
  for (int fd = 0; fd < 3; ++fd)
    if (!make_plumbing(fd, modes[fd], plumbing[fd])) return harness_failure("pipe");

  pid_t pid = fork();
  if (pid == -1) return harness_failure("fork");
  if (pid == 0) exec_child(spec, plumbing, path.c_str(), argv.data(), envp.data());

  // If the parent kept a write end open, its reads would never see end of file and the loop below
  // would run to the timeout.
  for (Plumbing& p : plumbing)
    if (p.child_end != -1) close(p.child_end);

  ChildResult r;
  std::string* sinks[3] = {nullptr, &r.out, &r.err};
  size_t written = 0;
  int in_fd = plumbing[0].parent_end;
  // Nothing to send: closing now gives the child end of input at once.
  if (in_fd != -1 && spec.stdin_data.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  long long deadline = now_ms() + spec.timeout_ms;
  bool killed = false;

  for (;;) {
    pollfd pfds[3];
    int slots[3];
    int n = 0;
    if (in_fd != -1) {
      pfds[n] = {in_fd, POLLOUT, 0};
      slots[n++] = 0;
    }
    for (int fd = 1; fd < 3; ++fd) {
      if (plumbing[fd].parent_end != -1) {
        pfds[n] = {plumbing[fd].parent_end, POLLIN, 0};
        slots[n++] = fd;
      }
    }
    if (n == 0) break;
    long long left = deadline - now_ms();
    if (left <= 0) {
      if (killed) break;  // something else holds the pipes open: give up on them
      kill(pid, SIGKILL);
      killed = true;
      deadline = now_ms() + 5000;  // still drain what the dead child left behind
      left = 5000;
    }
    int ready = poll(pfds, n, int(left));
    if (ready == -1 && errno == EINTR) continue;
    // On a poll timeout the next round finds no time left and takes the kill branch above.
    if (ready <= 0) continue;
    for (int i = 0; i < n; ++i) {
      // Hang-ups and errors count as events too; the read or write below then reports them and
      // closes the descriptor.
      if (pfds[i].revents == 0) continue;
      if (slots[i] == 0) {
        // A write may be partial: if 65536 of 100000 bytes go in, the next round offers the
        // remaining 34464.
        ssize_t w = write(in_fd, spec.stdin_data.data() + written, spec.stdin_data.size() - written);
        if (w > 0) written += size_t(w);
        if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (w < 0 || written == spec.stdin_data.size()) {
          close(in_fd);
          in_fd = -1;
        }
      } else {
        // A reference, so storing -1 removes this pipe from later rounds.
        int& fd = plumbing[slots[i]].parent_end;
        char buf[4096];
        ssize_t got = read(fd, buf, sizeof buf);
        if (got > 0) {
          sinks[slots[i]]->append(buf, size_t(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
          close(fd);
          fd = -1;
        }
      }
    }
  }
  if (in_fd != -1) close(in_fd);

  int status = 0;
  for (;;) {
    // A child can close its outputs and keep running, so the wait checks every 2 ms against the
    // deadline; after SIGKILL it can simply block.
    pid_t w = waitpid(pid, &status, killed ? 0 : WNOHANG);
    if (w == pid) break;
    if (w == -1 && errno != EINTR) return harness_failure("waitpid");
    if (w == 0) {
      if (now_ms() >= deadline) {
        kill(pid, SIGKILL);
        killed = true;
      } else {
        usleep(2000);
      }
    }
  }
  r.timed_out = killed;
  if (WIFEXITED(status)) {
    r.exited = true;
    r.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signaled = true;
    r.signal = WTERMSIG(status);
  }
  return r;
}

std::string proc_self_missing() {
  for (const char* path : {"/proc/self/fd", "/proc/self/maps", "/proc/self/task"})
    if (access(path, R_OK) != 0) return std::string("no readable ") + path + " on this machine";
  return "";
}

}  // namespace quon_test
