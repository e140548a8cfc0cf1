// Runs a test program as a child process and reports how it ended and what it wrote.
//
// The child is a program built from tests/process/programs/ (found in QUON_PROGRAM_DIR)
// or any executable given by absolute path. Before exec the harness sets up, in the
// child: the argument vector, the environment (inherited, with variables set or removed),
// the standard descriptors (each captured through a pipe, fed from a pipe, connected to a
// pipe whose reading end is already closed, or closed), the open-file limit, and signal
// dispositions (SIGPIPE
// is reset to SIG_DFL unless the test asks otherwise, since the test process itself
// ignores it), and the stack and core-file limits. The parent writes the given standard input and reads standard output and
// error to the end at the same time (poll loop), so neither side can block the other.
// A child that outlives the timeout is killed with SIGKILL and reported as timed out.
//
//   ChildSpec spec{.program = "exit_code", .args = {"3"}};
//   spec.close_fds = {1};
//   ChildResult r = run(spec);
//   EXPECT_TRUE(r.exited_with(3));   EXPECT_EQ(r.err, "");
#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quon_test {

// What a standard descriptor of the child is connected to.
enum class Stream {
  Pipe,        // fd 0: fed from ChildSpec::stdin_data; fd 1/2: captured into ChildResult
  BrokenPipe,  // a pipe whose other end is closed: writes fail with EPIPE or raise SIGPIPE
  Closed,      // not open at all when the program starts
  DevNull,     // "/dev/null"
};

struct SignalDisposition {
  int signal;
  void (*handler)(int);  // SIG_DFL or SIG_IGN
};

struct ChildSpec {
  std::string program;            // a name in QUON_PROGRAM_DIR, or an absolute path
  std::vector<std::string> args;  // argv[1..]; argv[0] is the program path
  // Variables to set (value) or remove (nullopt), applied over the inherited environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  Stream stdin_mode = Stream::DevNull;
  Stream stdout_mode = Stream::Pipe;
  Stream stderr_mode = Stream::Pipe;
  std::string stdin_data;  // written to fd 0 when stdin_mode is Pipe, then closed
  // Shorthand: standard descriptors closed before exec (overrides the modes above).
  std::vector<int> close_fds;
  std::vector<SignalDisposition> signals;
  // Soft RLIMIT_NOFILE for the child, when set (the hard limit is left alone).
  std::optional<long> max_open_files;
  // Soft RLIMIT_STACK in bytes for the child, when set: the main thread's stack stops
  // growing there, and threads get stacks of that size by default.
  std::optional<long> stack_limit;
  // RLIMIT_CORE 0, for children expected to die by a signal that would dump core.
  bool no_core_dump = false;
  int timeout_ms = 20000;
};

struct ChildResult {
  bool exited = false;     // ended through exit; `code` is valid
  int code = -1;
  bool signaled = false;   // killed by a signal; `signal` is valid
  int signal = 0;
  bool timed_out = false;  // killed by the harness
  std::string out;         // every byte written to fd 1 (when captured)
  std::string err;         // every byte written to fd 2 (when captured)

  bool exited_with(int c) const { return exited && code == c; }
  bool killed_by(int s) const { return signaled && signal == s; }
  // "exit 3", "signal 6", "timed out": for assertion messages.
  std::string describe() const;
};

// Path of a program built from tests/process/programs/.
std::string program_path(const std::string& name);

// Starts the child, feeds and drains its pipes, waits for it. Harness failures (fork,
// pipe, exec) are reported as a child that exited with 127 and a message in `err`.
ChildResult run(const ChildSpec& spec);

// Why a program cannot report what the kernel shows of a process under /proc/self (its
// descriptors, mappings, thread names), or empty when it can. Tests whose programs report
// from there skip with this reason.
std::string proc_self_missing();

}  // namespace quon_test
