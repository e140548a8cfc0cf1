// Child processes and the ways out of this one.
//
// `Command` describes a child (program, arguments, environment changes, directory,
// standard streams) and starts it: `spawn` gives a `Child` handle, `output` collects both
// output streams and the status, `status` waits for the status alone. A `Child` is waited
// for once; its status is cached, and a kill after that sends nothing, so a recycled pid is
// never signalled. Statuses are the raw wait words, shown as "exit status: 1",
// "signal: 9 (SIGKILL)" and so on. The Unix and Linux specifics (credentials, process
// groups, callbacks before exec, pidfds, raw statuses) are in std/os/unix/process.h and
// std/os/linux/process.h.
//
// `exit` runs the runtime cleanup and exits, `abort` ends the process at once.
//
//   Command c(OsStr::from_str("ls"_s));
//   c.arg(OsStr::from_str("-l"_s)).stdout(Stdio::piped());
//   io::Result<Output> out = c.output();   // out.value().status.success()
#pragma once

#include "core/fmt/traits.h"

#include <utility>

#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/ffi/os_str.h"
#include "std/io/error.h"
#include "std/path.h"
#include "std/sys/fd/unix.h"
#include "std/sys/process/unix/common.h"
#include "std/sys/process/unix/unix.h"

namespace quon::std::process {

using ::quon::alloc::vec::Vec;
using ffi::os_str::OsStr;
using path::Path;
using sys::fd::unix::FileDesc;

// Runs the runtime cleanup, then exits the process with `code`. Destructors of the calling
// thread's stack values do not run.
[[noreturn]] QUON_EXPORT void exit(i32 code);
// Ends the process with SIGABRT: no cleanup, no flushing, no message.
[[noreturn]] QUON_EXPORT void abort();
// This process's id.
QUON_EXPORT u32 id();

struct ExitCode {
  u8 code;
  static constexpr ExitCode success() { return ExitCode{0}; }
  static constexpr ExitCode failure() { return ExitCode{1}; }
  // Zero-extends the code and calls `exit`.
  [[noreturn]] QUON_EXPORT void exit_process() const;
};
static_assert(sizeof(ExitCode) == 1);
// "ExitCode(unix_exit_status(3))".
QUON_EXPORT core::fmt::Result debug_exit_code(const void* c /* ExitCode* */, core::fmt::Formatter* f);

// ---- Streams --------------------------------------------------------------------------

class ChildStdin;
class ChildStdout;
class ChildStderr;

// What a child's standard stream is connected to. Debug: "Stdio { .. }".
class QUON_EXPORT Stdio {
 public:
  static Stdio inherit() { return Stdio(sys::process::unix::common::Stdio::inherit()); }
  static Stdio null() { return Stdio(sys::process::unix::common::Stdio::null()); }
  static Stdio piped() { return Stdio(sys::process::unix::common::Stdio::make_pipe()); }
  // The child gets this descriptor (owned by the choice until the command is dropped).
  static Stdio from_fd(FileDesc fd) { return Stdio(sys::process::unix::common::Stdio::fd(::std::move(fd))); }
  static Stdio from(ChildStdin s);
  static Stdio from(ChildStdout s);
  static Stdio from(ChildStderr s);

  sys::process::unix::common::Stdio into_inner() && { return ::std::move(inner_); }

 private:
  explicit Stdio(sys::process::unix::common::Stdio s) : inner_(::std::move(s)) {}
  sys::process::unix::common::Stdio inner_;
};
QUON_EXPORT core::fmt::Result debug_stdio(const void* s /* Stdio* */, core::fmt::Formatter* f);

// The parent's end of a child's standard input. Dropping it closes the pipe.
class QUON_EXPORT ChildStdin {
 public:
  explicit ChildStdin(FileDesc fd) : inner_(::std::move(fd)) {}
  io::Result<usize> write(Slice<const u8> buf) { return inner_.write(buf); }
  io::Result<Unit> flush() { return Ok(); }
  const FileDesc& as_inner() const { return inner_; }
  FileDesc into_inner() && { return ::std::move(inner_); }

 private:
  FileDesc inner_;
};

// The parent's end of a child's standard output or error.
class QUON_EXPORT ChildStdout {
 public:
  explicit ChildStdout(FileDesc fd) : inner_(::std::move(fd)) {}
  io::Result<usize> read(Slice<u8> buf) { return inner_.read(buf); }
  // Reads to end of file, appending to `buf`.
  io::Result<Unit> read_to_end(Vec<u8>* buf);
  const FileDesc& as_inner() const { return inner_; }
  FileDesc into_inner() && { return ::std::move(inner_); }

 private:
  FileDesc inner_;
};

class QUON_EXPORT ChildStderr {
 public:
  explicit ChildStderr(FileDesc fd) : inner_(::std::move(fd)) {}
  io::Result<usize> read(Slice<u8> buf) { return inner_.read(buf); }
  io::Result<Unit> read_to_end(Vec<u8>* buf);
  const FileDesc& as_inner() const { return inner_; }
  FileDesc into_inner() && { return ::std::move(inner_); }

 private:
  FileDesc inner_;
};

// "ChildStdin { .. }", "ChildStdout { .. }", "ChildStderr { .. }".
QUON_EXPORT core::fmt::Result debug_child_stdin(const void* s, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_child_stdout(const void* s, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_child_stderr(const void* s, core::fmt::Formatter* f);

// ---- Statuses -------------------------------------------------------------------------

class ExitStatusError;

// How a child ended: the raw wait word.
class ExitStatus {
 public:
  constexpr explicit ExitStatus(sys::process::unix::unix::ExitStatus s) : inner_(s) {}
  constexpr bool success() const { return inner_.success(); }
  // The exit code when the child exited; none when a signal ended it.
  constexpr Option<i32> code() const { return inner_.code(); }
  core::result::Result<Unit, ExitStatusError> exit_ok() const;
  constexpr sys::process::unix::unix::ExitStatus as_inner() const { return inner_; }

 private:
  sys::process::unix::unix::ExitStatus inner_;
};
static_assert(sizeof(ExitStatus) == 4);

// A status known not to be success.
class ExitStatusError {
 public:
  constexpr explicit ExitStatusError(sys::process::unix::unix::ExitStatus s) : inner_(s) {}
  constexpr Option<i32> code() const { return inner_.code(); }
  // The same: an exit code of an unsuccessful status is never zero.
  constexpr Option<i32> code_nonzero() const { return inner_.code(); }
  constexpr ExitStatus into_status() const { return ExitStatus(inner_); }

 private:
  sys::process::unix::unix::ExitStatus inner_;
};

inline core::result::Result<Unit, ExitStatusError> ExitStatus::exit_ok() const {
  if (inner_.success()) return Ok();
  return Err(ExitStatusError(inner_));
}

// Display: the status text; Debug: "ExitStatus(unix_wait_status(256))".
QUON_EXPORT core::fmt::Result display_exit_status(const void* s /* ExitStatus* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_exit_status(const void* s /* ExitStatus* */, core::fmt::Formatter* f);
// Display: "process exited unsuccessfully: " + the status text; Debug:
// "ExitStatusError(unix_wait_status(256))".
QUON_EXPORT core::fmt::Result display_exit_status_error(const void* e /* ExitStatusError* */,
                                                        core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_exit_status_error(const void* e /* ExitStatusError* */,
                                                      core::fmt::Formatter* f);

struct Output {
  ExitStatus status;
  Vec<u8> stdout_;
  Vec<u8> stderr_;
  // The output when the status is success; otherwise the error (the buffers are freed).
  core::result::Result<Output, ExitStatusError> exit_ok() &&;
};
// "Output { status: .., stdout: \"..\", stderr: [..] }": a buffer shows as text when it is
// UTF-8 and as a byte list otherwise.
QUON_EXPORT core::fmt::Result debug_output(const void* o /* Output* */, core::fmt::Formatter* f);

// ---- Child ----------------------------------------------------------------------------

class QUON_EXPORT Child {
 public:
  Child(sys::process::unix::unix::Process handle, sys::process::unix::common::StdioPipes pipes);
  Child(Child&&) = default;
  Child& operator=(Child&&) = default;

  u32 id() const { return u32(handle_.id()); }
  io::Result<Unit> kill();
  // Closes the standard-input pipe first, then waits.
  io::Result<ExitStatus> wait();
  io::Result<Option<ExitStatus>> try_wait();
  // Closes standard input, collects both outputs, waits.
  io::Result<Output> wait_with_output() &&;

  Option<ChildStdin> stdin_;
  Option<ChildStdout> stdout_;
  Option<ChildStderr> stderr_;

  sys::process::unix::unix::Process& as_inner_mut() { return handle_; }
  const sys::process::unix::unix::Process& as_inner() const { return handle_; }

 private:
  sys::process::unix::unix::Process handle_;
};
// "Child { stdin: None, stdout: Some(ChildStdout { .. }), stderr: None, .. }".
QUON_EXPORT core::fmt::Result debug_child(const void* c /* Child* */, core::fmt::Formatter* f);

// ---- Command --------------------------------------------------------------------------

// The arguments after argv[0], as platform strings.
class CommandArgs {
 public:
  explicit CommandArgs(const sys::process::unix::common::CStringArray* argv)
      : argv_(argv), front_(1), back_(argv->len()) {}
  Option<OsStr> next() {
    if (front_ == back_) return None;
    return OsStr::from_bytes(argv_->get(front_++));
  }
  Option<OsStr> next_back() {
    if (front_ == back_) return None;
    return OsStr::from_bytes(argv_->get(--back_));
  }
  usize len() const { return back_ - front_; }
  usize front() const { return front_; }
  const sys::process::unix::common::CStringArray* argv() const { return argv_; }

 private:
  const sys::process::unix::common::CStringArray* argv_;
  usize front_, back_;
};
// A list of the remaining arguments.
QUON_EXPORT core::fmt::Result debug_command_args(const void* a /* CommandArgs* */, core::fmt::Formatter* f);

struct CommandEnv {
  OsStr key;
  Option<OsStr> value;  // none: removed
};

// The environment changes in key order.
class CommandEnvs {
 public:
  explicit CommandEnvs(Slice<const sys::process::env::EnvVar> vars) : vars_(vars) {}
  Option<CommandEnv> next() {
    if (vars_.len == 0) return None;
    const sys::process::env::EnvVar& v = vars_.ptr[0];
    vars_ = Slice<const sys::process::env::EnvVar>{vars_.ptr + 1, vars_.len - 1};
    Option<OsStr> value = v.value.is_some() ? Option<OsStr>(OsStr::from_bytes(v.value->as_slice())) : None;
    return CommandEnv{OsStr::from_bytes(v.key.as_slice()), value};
  }
  usize len() const { return vars_.len; }
  Slice<const sys::process::env::EnvVar> remaining() const { return vars_; }

 private:
  Slice<const sys::process::env::EnvVar> vars_;
};
// "CommandEnvs { iter: [(\"A\", Some(\"1\")), ..] }".
QUON_EXPORT core::fmt::Result debug_command_envs(const void* e /* CommandEnvs* */, core::fmt::Formatter* f);

class QUON_EXPORT Command {
 public:
  explicit Command(OsStr program) : inner_(program.as_bytes()) {}
  Command(Command&&) = default;
  Command& operator=(Command&&) = default;

  Command& arg(OsStr a) {
    inner_.arg(a.as_bytes());
    return *this;
  }
  Command& args(Slice<const OsStr> as) {
    for (usize i = 0; i < as.len; ++i) inner_.arg(as.ptr[i].as_bytes());
    return *this;
  }
  Command& env(OsStr key, OsStr value) {
    inner_.env_set(key.as_bytes(), value.as_bytes());
    return *this;
  }
  Command& env_remove(OsStr key) {
    inner_.env_remove(key.as_bytes());
    return *this;
  }
  Command& env_clear() {
    inner_.env_clear();
    return *this;
  }
  Command& current_dir(Path dir) {
    inner_.cwd(dir.as_bytes());
    return *this;
  }
  Command& stdin(Stdio s) {
    inner_.set_stdin(::std::move(s).into_inner());
    return *this;
  }
  Command& stdout(Stdio s) {
    inner_.set_stdout(::std::move(s).into_inner());
    return *this;
  }
  Command& stderr(Stdio s) {
    inner_.set_stderr(::std::move(s).into_inner());
    return *this;
  }

  // Streams not chosen are inherited.
  io::Result<Child> spawn();
  // Streams not chosen: standard input "/dev/null", the outputs piped and collected.
  io::Result<Output> output();
  // Streams not chosen are inherited; waits for the child.
  io::Result<ExitStatus> status();

  OsStr get_program() const { return OsStr::from_bytes(inner_.get_program()); }
  CommandArgs get_args() const { return CommandArgs(&inner_.get_argv()); }
  CommandEnvs get_envs() const { return CommandEnvs(inner_.env().vars()); }
  Option<Path> get_current_dir() const {
    Option<Slice<const u8>> d = inner_.get_cwd();
    if (d.is_none()) return None;
    return Path::from_os_str(OsStr::from_bytes(*d));
  }

  sys::process::unix::common::Command& as_inner_mut() { return inner_; }
  const sys::process::unix::common::Command& as_inner() const { return inner_; }

 private:
  sys::process::unix::common::Command inner_;
};
// Plain: a shell-like line; alternate: the struct of what is set.
QUON_EXPORT core::fmt::Result debug_command(const void* c /* Command* */, core::fmt::Formatter* f);

namespace detail {
// The child's first step after fork: every panic from here on aborts.
void make_panics_abort();
}  // namespace detail

}  // namespace quon::std::process

extern "C" [[noreturn]] QUON_EXPORT void __quon_abort();

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::std::process::ExitCode, &quon::std::process::debug_exit_code)
QUON_FORMAT_TRAIT(Debug, quon::std::process::Stdio, &quon::std::process::debug_stdio)
QUON_FORMAT_TRAIT(Display, quon::std::process::ExitStatus, &quon::std::process::display_exit_status)
QUON_FORMAT_TRAIT(Debug, quon::std::process::ExitStatus, &quon::std::process::debug_exit_status)
QUON_FORMAT_TRAIT(Display, quon::std::process::ExitStatusError, &quon::std::process::display_exit_status_error)
QUON_FORMAT_TRAIT(Debug, quon::std::process::ExitStatusError, &quon::std::process::debug_exit_status_error)
QUON_FORMAT_TRAIT(Debug, quon::std::process::Output, &quon::std::process::debug_output)
QUON_FORMAT_TRAIT(Debug, quon::std::process::Child, &quon::std::process::debug_child)
QUON_FORMAT_TRAIT(Debug, quon::std::process::CommandArgs, &quon::std::process::debug_command_args)
QUON_FORMAT_TRAIT(Debug, quon::std::process::CommandEnvs, &quon::std::process::debug_command_envs)
QUON_FORMAT_TRAIT(Debug, quon::std::process::Command, &quon::std::process::debug_command)
QUON_FORMAT_TRAIT(Debug, quon::std::process::ChildStdin, &quon::std::process::debug_child_stdin)
QUON_FORMAT_TRAIT(Debug, quon::std::process::ChildStdout, &quon::std::process::debug_child_stdout)
QUON_FORMAT_TRAIT(Debug, quon::std::process::ChildStderr, &quon::std::process::debug_child_stderr)
