// The command description the spawning code works from: program, argument vector,
// environment changes, directories, standard-stream choices, credentials, process group and
// the callbacks to run in the child before exec.
//
// Every string is turned into a NUL-terminated C string when it is added, so the child side
// of a spawn only hands ready pointers to the kernel. A string holding a NUL is stored as
// "<string-with-nul>" and remembered in `saw_nul`; nothing fails until the spawn, which then
// refuses with "nul byte found in provided data". The argument vector always ends in a null
// pointer; element 0 is argv[0].
//
// A stream choice becomes a descriptor for the child in `setup_io`: "/dev/null", one end of
// a new pipe, or a descriptor of the caller's. A caller's descriptor 0, 1 or 2 is passed as a
// duplicate numbered 3 or above, so moving the child's descriptors into place cannot
// overwrite one with another.
//
//   Command c(bytes_of("ls"));
//   c.arg(bytes_of("-l"));   c.set_stdout(Stdio::make_pipe());
//   io::Result<IoSetup> io = c.setup_io(Stdio::Kind::Inherit, true);
#pragma once

#include <utility>

#include "alloc/boxed.h"
#include "alloc/ffi/c_str.h"
#include "alloc/vec.h"
#include "core/dynamic.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/env/unix.h"
#include "std/sys/fd/unix.h"
#include "std/sys/process/env.h"

namespace quon::std::sys::process::unix::common {

using ::quon::alloc::ffi::c_str::CString;
using ::quon::alloc::vec::Vec;
using fd::unix::FileDesc;
using process::env::CommandEnv;

enum class ProgramKind : u8 { PathLookup = 0, Relative = 1, Absolute = 2 };

// The kind a program's text gives: '/' first is absolute, a '/' anywhere else relative,
// none a search of PATH.
ProgramKind program_kind(Slice<const u8> program);

// Owned C strings and the null-terminated pointer array over them.
class QUON_EXPORT CStringArray {
 public:
  CStringArray();
  CStringArray(CStringArray&& o) noexcept : ptrs_(::std::move(o.ptrs_)) {}
  CStringArray& operator=(CStringArray&& o);
  CStringArray(const CStringArray&) = delete;
  CStringArray& operator=(const CStringArray&) = delete;
  ~CStringArray() { free_all(); }

  static CStringArray with_capacity(usize capacity);
  void push(CString item);
  // Replaces element `i` (freeing the old string).
  void set(usize i, CString item);
  usize len() const { return ptrs_.len() - 1; }
  Slice<const u8> get(usize i) const;
  // The array for the kernel: `len()` pointers, then null.
  char* const* as_ptr() const { return ptrs_.as_ptr(); }

 private:
  void free_all() {
    for (usize i = 0; i < ptrs_.len(); ++i) {
      if (ptrs_[i] != nullptr) (void)CString::from_raw(ptrs_[i]);
      ptrs_[i] = nullptr;
    }
  }
  Vec<char*> ptrs_;
};

// Debug: a list of C strings.
core::fmt::Result debug_c_string_array(const void* a /* CStringArray* */, core::fmt::Formatter* f);

// A standard-stream choice.
class QUON_EXPORT Stdio {
 public:
  enum class Kind : u8 { Inherit = 0, Null = 1, MakePipe = 2, Fd = 3, StaticFd = 4 };

  static Stdio inherit() { return Stdio(Kind::Inherit, -1); }
  static Stdio null() { return Stdio(Kind::Null, -1); }
  static Stdio make_pipe() { return Stdio(Kind::MakePipe, -1); }
  static Stdio fd(FileDesc fd) { return Stdio(Kind::Fd, fd.into_raw_fd()); }
  // A descriptor the caller keeps (the parent's own standard streams).
  static Stdio static_fd(i32 fd) { return Stdio(Kind::StaticFd, fd); }
  static Stdio of_kind(Kind k) { return Stdio(k, -1); }

  Stdio(Stdio&& o) noexcept : kind_(o.kind_), fd_(o.fd_) { o.kind_ = Kind::Inherit, o.fd_ = -1; }
  Stdio& operator=(Stdio&& o) {
    if (this != &o) {
      release();
      kind_ = o.kind_, fd_ = o.fd_;
      o.kind_ = Kind::Inherit, o.fd_ = -1;
    }
    return *this;
  }
  Stdio(const Stdio&) = delete;
  Stdio& operator=(const Stdio&) = delete;
  ~Stdio() { release(); }

  Kind kind() const { return kind_; }
  i32 raw_fd() const { return fd_; }

 private:
  Stdio(Kind k, i32 fd) : kind_(k), fd_(fd) {}
  void release();
  Kind kind_;
  i32 fd_;  // owned when kind_ is Fd
};

// What the child gets for one standard descriptor.
class QUON_EXPORT ChildStdio {
 public:
  enum class Kind : u8 { Inherit = 0, Explicit = 1, Owned = 2 };
  static ChildStdio inherit() { return ChildStdio(Kind::Inherit, -1); }
  static ChildStdio explicit_(i32 fd) { return ChildStdio(Kind::Explicit, fd); }
  static ChildStdio owned(FileDesc fd) { return ChildStdio(Kind::Owned, fd.into_raw_fd()); }

  ChildStdio(ChildStdio&& o) noexcept : kind_(o.kind_), fd_(o.fd_) { o.kind_ = Kind::Inherit, o.fd_ = -1; }
  ChildStdio& operator=(ChildStdio&& o);
  ChildStdio(const ChildStdio&) = delete;
  ChildStdio& operator=(const ChildStdio&) = delete;
  ~ChildStdio() { close_owned(); }

  Kind kind() const { return kind_; }
  // The descriptor to move into place; -1 for Inherit.
  i32 fd() const { return fd_; }
  // Closes an owned descriptor now (the parent's copy after a spawn).
  void close_owned();

 private:
  ChildStdio(Kind k, i32 fd) : kind_(k), fd_(fd) {}
  Kind kind_;
  i32 fd_;
};

struct ChildPipes {
  ChildStdio stdin_;
  ChildStdio stdout_;
  ChildStdio stderr_;
};

// The parent's ends of the pipes made for the child.
struct StdioPipes {
  Option<FileDesc> stdin_;
  Option<FileDesc> stdout_;
  Option<FileDesc> stderr_;
};

struct IoSetup {
  StdioPipes ours;
  ChildPipes theirs;
};

// The child's descriptor for one choice; `readable`: the child reads from it. The parent's
// end (of a pipe) goes to `*ours`.
std::io::Result<ChildStdio> to_child_stdio(const Stdio& s, bool readable, Option<FileDesc>* ours);

// A callback run in the child between fork and exec.
using PreExec = ::quon::alloc::boxed::DynBox<FnVTable<std::io::Result<Unit>>>;

class QUON_EXPORT Command {
 public:
  explicit Command(Slice<const u8> program);
  Command(Command&&) = default;
  Command& operator=(Command&&) = default;

  void arg(Slice<const u8> a);
  void set_arg_0(Slice<const u8> a);
  void cwd(Slice<const u8> dir);
  void chroot(Slice<const u8> dir);
  void set_stdin(Stdio s) { stdin_ = Option<Stdio>(::std::move(s)); }
  void set_stdout(Stdio s) { stdout_ = Option<Stdio>(::std::move(s)); }
  void set_stderr(Stdio s) { stderr_ = Option<Stdio>(::std::move(s)); }
  void pre_exec(PreExec f) { closures_.push(::std::move(f)); }
  void groups(Slice<const u32> gids);
  void uid(u32 id) { uid_ = Option<u32>(id); }
  void gid(u32 id) { gid_ = Option<u32>(id); }
  void pgroup(i32 pgroup) { pgroup_ = Option<i32>(pgroup); }
  void setsid(bool on) { setsid_ = on; }
  void create_pidfd(bool on) { create_pidfd_ = on; }
  CommandEnv& env_mut() { return env_; }
  // Sets or removes one variable of the child's environment.
  void env_set(Slice<const u8> key, Slice<const u8> value) { env_.set(key, value); }
  void env_remove(Slice<const u8> key) { env_.remove(key); }
  void env_clear() { env_.clear(); }

  Slice<const u8> get_program() const { return program_.as_bytes(); }
  const char* program_ptr() const { return program_.as_ptr(); }
  const CString& program_cstr() const { return program_; }
  ProgramKind get_program_kind() const { return program_kind_; }
  const CStringArray& get_argv() const { return args_; }
  const CommandEnv& env() const { return env_; }
  Option<Slice<const u8>> get_cwd() const;
  const Option<CString>& cwd_cstr() const { return cwd_; }
  const Option<CString>& chroot_cstr() const { return chroot_; }
  Option<u32> get_uid() const { return uid_; }
  Option<u32> get_gid() const { return gid_; }
  const Option<Vec<u32>>& get_groups() const { return groups_; }
  Option<i32> get_pgroup() const { return pgroup_; }
  bool get_setsid() const { return setsid_; }
  bool get_create_pidfd() const { return create_pidfd_; }
  bool saw_nul() const { return saw_nul_; }
  Vec<PreExec>& closures() { return closures_; }
  const Option<Stdio>& get_stdin() const { return stdin_; }
  const Option<Stdio>& get_stdout() const { return stdout_; }
  const Option<Stdio>& get_stderr() const { return stderr_; }

  // The child's environment block, or none when it inherits the parent's unchanged. An
  // entry holding a NUL is left out and sets `saw_nul`. Reads the parent's environment
  // under the environment lock.
  Option<CStringArray> capture_env();
  // The parent's and the child's descriptors. On a failure the descriptors made so far
  // are closed.
  std::io::Result<IoSetup> setup_io(Stdio::Kind default_, bool needs_stdin) const;

 private:
  // First: the conversions of the members below record a NUL here while they are built.
  bool saw_nul_ = false;
  CString program_;
  ProgramKind program_kind_;
  CStringArray args_;
  CommandEnv env_;
  Option<CString> cwd_;
  Option<CString> chroot_;
  Option<u32> uid_;
  Option<u32> gid_;
  Option<Vec<u32>> groups_;
  Option<i32> pgroup_;
  bool setsid_ = false;
  bool create_pidfd_ = false;
  Vec<PreExec> closures_;
  Option<Stdio> stdin_;
  Option<Stdio> stdout_;
  Option<Stdio> stderr_;
};

// The plain form is a shell-like line ("cd \"/tmp\" && env -u A B=\"1\" \"prog\" \"x\""), the
// alternate form a struct "Command" of the parts that are set.
QUON_EXPORT core::fmt::Result debug_command(const void* c /* Command* */, core::fmt::Formatter* f);

// An exit code for the process, 0 to 255. Debug: "unix_exit_status(3)".
struct ExitCode {
  u8 code;
};
QUON_EXPORT core::fmt::Result debug_exit_code(const void* c /* ExitCode* */, core::fmt::Formatter* f);

}  // namespace quon::std::sys::process::unix::common
