// Starting children: the public command over the OS layer's spawn, and the Debug forms of
// the command and its iterators.
#include <atomic>
#include <utility>

#include "core/fmt/builders.h"
#include "std/panicking/panic_count.h"
#include "std/process.h"

namespace quon::std::process {

namespace {

using core::fmt::debug_ref;
using core::fmt::Formatter;
namespace common = sys::process::unix::common;
namespace unix = sys::process::unix::unix;

// Shared by spawn, output and status, which differ only in the default stream kind and the stdin
// flag they pass. A failed spawn returns its error before any Child exists; on success the process
// and its pipes move into the Child together.
io::Result<Child> spawn_with(common::Command& cmd, common::Stdio::Kind default_, bool needs_stdin) {
  io::Result<unix::Spawned> s = unix::spawn(cmd, default_, needs_stdin, &detail::make_panics_abort);
  if (s.is_err()) return Err(::std::move(s.err()));
  return Ok(Child(::std::move(s.value().process), ::std::move(s.value().pipes)));
}

core::fmt::Result debug_os_bytes(const void* p, Formatter* f) {
  OsStr s = *static_cast<const OsStr*>(p);
  return ffi::os_str::debug_os_str(&s, f);
}

core::fmt::Result debug_env_value(const void* p, Formatter* f) {
  const Option<OsStr>& v = *static_cast<const Option<OsStr>*>(p);
  if (v.is_none()) return f->write_str("None"_s);
  return f->debug_tuple_field1_finish("Some"_s, debug_ref<debug_os_bytes>(&*v));
}

// Pairs a key with its optional value so that one pointer can carry both through the type-erased
// formatter.
struct EnvPair {
  OsStr key;
  Option<OsStr> value;
};

core::fmt::Result debug_env_pair(const void* p, Formatter* f) {
  const EnvPair& e = *static_cast<const EnvPair*>(p);
  // The empty name makes this print as a bare tuple, for example ("LANG", Some("C")), or ("LANG",
  // None) for a key without a value.
  return f->debug_tuple_field2_finish(""_s, debug_ref<debug_os_bytes>(&e.key), debug_ref<debug_env_value>(&e.value));
}

core::fmt::Result debug_env_list(const void* p, Formatter* f) {
  Slice<const sys::process::env::EnvVar> vars = *static_cast<const Slice<const sys::process::env::EnvVar>*>(p);
  core::fmt::DebugList l = f->debug_list();
  for (usize i = 0; i < vars.len; ++i) {
    EnvPair e{OsStr::from_bytes(vars.ptr[i].key.as_slice()),
              vars.ptr[i].value.is_some() ? Option<OsStr>(OsStr::from_bytes(vars.ptr[i].value->as_slice())) : None};
    // The entry gets the address of a loop local, so it has to be formatted within this iteration.
    l.entry(debug_ref<debug_env_pair>(&e));
  }
  return l.finish();
}

}  // namespace

// Sets the flag with an atomic OR, which keeps the panic count held in the other bits and makes a
// repeated call harmless. spawn_with hands this function to the OS layer's spawn as a callback.
void detail::make_panics_abort() {
  panicking::panic_count::GLOBAL_PANIC_COUNT.fetch_or(panicking::panic_count::ALWAYS_ABORT_FLAG,
                                                      ::std::memory_order_relaxed);
}

io::Result<Child> Command::spawn() { return spawn_with(inner_, common::Stdio::Kind::Inherit, true); }

// Defaults to pipes rather than inherited streams, because wait_with_output can only collect a
// stream that has one. It consumes the Child, so no handle is left to the caller.
io::Result<Output> Command::output() {
  io::Result<Child> c = spawn_with(inner_, common::Stdio::Kind::MakePipe, false);
  if (c.is_err()) return Err(::std::move(c.err()));
  return ::std::move(c.value()).wait_with_output();
}

io::Result<ExitStatus> Command::status() {
  io::Result<Child> c = spawn_with(inner_, common::Stdio::Kind::Inherit, true);
  if (c.is_err()) return Err(::std::move(c.err()));
  // The Child lives only in this function. Its wait also closes any stdin pipe first, so a child
  // reading its input sees the end of it.
  return c.value().wait();
}

core::fmt::Result debug_command(const void* c, Formatter* f) {
  return common::debug_command(&static_cast<const Command*>(c)->as_inner(), f);
}

core::fmt::Result debug_command_args(const void* p, Formatter* f) {
  const CommandArgs& a = *static_cast<const CommandArgs*>(p);
  core::fmt::DebugList l = f->debug_list();
  // Indexes the full argument vector from front, not from zero. With front 1 and len 2, it prints
  // entries 1 and 2; with len 0 the list is empty.
  for (usize i = a.front(); i < a.front() + a.len(); ++i) {
    OsStr s = OsStr::from_bytes(a.argv()->get(i));
    l.entry(debug_ref<debug_os_bytes>(&s));
  }
  return l.finish();
}

core::fmt::Result debug_command_envs(const void* p, Formatter* f) {
  Slice<const sys::process::env::EnvVar> vars = static_cast<const CommandEnvs*>(p)->remaining();
  return f->debug_struct_field1_finish("CommandEnvs"_s, "iter"_s, debug_ref<debug_env_list>(&vars));
}

core::fmt::Result debug_stdio(const void*, Formatter* f) { return f->write_str("Stdio { .. }"_s); }

// These three overloads move the descriptor out of the handle and into the Stdio, so one child's
// output can become another's input.
Stdio Stdio::from(ChildStdin s) { return from_fd(::std::move(s).into_inner()); }
Stdio Stdio::from(ChildStdout s) { return from_fd(::std::move(s).into_inner()); }
Stdio Stdio::from(ChildStderr s) { return from_fd(::std::move(s).into_inner()); }

}  // namespace quon::std::process
