// The handle of a started child: waiting, killing, and collecting both output pipes.
#include <utility>

#include "core/fmt/builders.h"
#include "core/panic/location.h"
#include "core/result/unwrap_failed.h"
#include "std/process.h"
#include "std/sys/pal/unix/pipe.h"

namespace quon::std::process {

namespace {

using core::fmt::Formatter;

// Turns a failed pipe read into a panic. Collecting output therefore has two failure routes: read
// errors end here, while a failing wait comes back to the caller as an Err.
[[noreturn, gnu::cold]] void read_failed(const io::Error& e) {
  core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value"_s,
                              core::fmt::debug_ref<io::error::debug_error>(&e), QUON_HERE);
}

}  // namespace

// Takes over the process handle and whichever pipe ends are present. A stream without a pipe
// leaves its member as None, which wait_with_output later tests to decide what to read.
Child::Child(sys::process::unix::unix::Process handle, sys::process::unix::common::StdioPipes pipes)
    : handle_(::std::move(handle)) {
  if (pipes.stdin_.is_some()) stdin_ = ChildStdin(::std::move(*pipes.stdin_));
  if (pipes.stdout_.is_some()) stdout_ = ChildStdout(::std::move(*pipes.stdout_));
  if (pipes.stderr_.is_some()) stderr_ = ChildStderr(::std::move(*pipes.stderr_));
}

io::Result<Unit> Child::kill() { return handle_.kill(); }

io::Result<ExitStatus> Child::wait() {
  // Closes our end of the child's input before blocking. A child that reads until end of input
  // would otherwise never finish, and both processes would wait on each other.
  stdin_.reset();
  io::Result<sys::process::unix::unix::ExitStatus> r = handle_.wait();
  if (r.is_err()) return Err(::std::move(r.err()));
  return Ok(ExitStatus(r.value()));
}

// Has three outcomes: an Err, Ok holding None while there is no status yet, and Ok holding the
// status. Unlike wait, it leaves stdin open, so the caller can go on writing between polls.
io::Result<Option<ExitStatus>> Child::try_wait() {
  auto r = handle_.try_wait();
  if (r.is_err()) return Err(::std::move(r.err()));
  if (r.value().is_none()) return Ok(Option<ExitStatus>());
  return Ok(Option<ExitStatus>(ExitStatus(*r.value())));
}

io::Result<Output> Child::wait_with_output() && {
  stdin_.reset();
  Vec<u8> out, err;
  // With two pipes, both must be drained together. Reading stdout to its end first could hang: the
  // child may block on a full stderr pipe and so never close stdout.
  if (stdout_.is_some() && stderr_.is_some()) {
    FileDesc o = ::std::move(*stdout_).into_inner();
    FileDesc e = ::std::move(*stderr_).into_inner();
    stdout_.reset();
    stderr_.reset();
    io::Result<Unit> r = sys::pal::unix::pipe::read2(::std::move(o), &out, ::std::move(e), &err);
    if (r.is_err()) read_failed(r.err());
  } else if (stdout_.is_some()) {
    io::Result<Unit> r = stdout_->read_to_end(&out);
    if (r.is_err()) read_failed(r.err());
    stdout_.reset();
  } else if (stderr_.is_some()) {
    io::Result<Unit> r = stderr_->read_to_end(&err);
    if (r.is_err()) read_failed(r.err());
    stderr_.reset();
  }
  // Waits only after the pipes are drained, since a child blocked on a full pipe cannot exit. If
  // this fails, the bytes already collected are dropped with the locals.
  io::Result<ExitStatus> st = wait();
  if (st.is_err()) return Err(::std::move(st.err()));
  return Ok(Output{st.value(), ::std::move(out), ::std::move(err)});
}

io::Result<Unit> ChildStdout::read_to_end(Vec<u8>* buf) { return sys::pal::unix::pipe::read_to_end(inner_, buf); }
io::Result<Unit> ChildStderr::read_to_end(Vec<u8>* buf) { return sys::pal::unix::pipe::read_to_end(inner_, buf); }

core::fmt::Result debug_child_stdin(const void*, Formatter* f) { return f->write_str("ChildStdin { .. }"_s); }
core::fmt::Result debug_child_stdout(const void*, Formatter* f) { return f->write_str("ChildStdout { .. }"_s); }
core::fmt::Result debug_child_stderr(const void*, Formatter* f) { return f->write_str("ChildStderr { .. }"_s); }

namespace {

// The payload's formatter is a template argument, so each instance is a plain function that
// debug_ref can accept. The erased pointer must really point to an Option<Pipe>.
template <class Pipe, core::fmt::Result (*Fmt)(const void*, Formatter*)>
core::fmt::Result debug_opt(const void* p, Formatter* f) {
  const Option<Pipe>& o = *static_cast<const Option<Pipe>*>(p);
  if (o.is_none()) return f->write_str("None"_s);
  return f->debug_tuple_field1_finish("Some"_s, core::fmt::debug_ref<Fmt>(&*o));
}

}  // namespace

core::fmt::Result debug_child(const void* p, Formatter* f) {
  const Child& c = *static_cast<const Child*>(p);
  core::fmt::DebugStruct s = f->debug_struct("Child"_s);
  s.field("stdin"_s, core::fmt::debug_ref<debug_opt<ChildStdin, debug_child_stdin>>(&c.stdin_));
  s.field("stdout"_s, core::fmt::debug_ref<debug_opt<ChildStdout, debug_child_stdout>>(&c.stdout_));
  s.field("stderr"_s, core::fmt::debug_ref<debug_opt<ChildStderr, debug_child_stderr>>(&c.stderr_));
  // The non-exhaustive ending shows that the process handle was left out.
  return s.finish_non_exhaustive();
}

}  // namespace quon::std::process
