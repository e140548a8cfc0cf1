#include "std/sys/process/unix/common.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "core/str/lossy.h"
#include "std/sys/pal/unix/cvt.h"
#include "std/sys/pipe/unix.h"

namespace quon::std::sys::process::unix::common {

namespace {

using core::fmt::debug_ref;
using core::fmt::Formatter;
using process::env::EnvVar;
namespace fmt = core::fmt;

constexpr char NUL_STANDIN[] = "<string-with-nul>";

CString standin() {
  return ::std::move(CString::new_(Slice<const u8>{reinterpret_cast<const u8*>(NUL_STANDIN),
                                                   sizeof NUL_STANDIN - 1})
                         .value());
}

bool same_bytes(Slice<const u8> a, Slice<const u8> b) {
  return a.len == b.len && (a.len == 0 || ::memcmp(a.ptr, b.ptr, a.len) == 0);
}

constexpr fmt::Result ERR = fmt::Result::Err;
constexpr fmt::Result OK = fmt::Result::Ok;
bool bad(fmt::Result r) { return r != fmt::Result::Ok; }

// The lossy Display of bytes: valid runs as they are, each invalid unit as U+FFFD.
fmt::Result write_lossy(Slice<const u8> bytes, Formatter* f) {
  core::str::lossy::Utf8Chunks chunks(bytes);
  while (Option<core::str::lossy::Utf8Chunk> c = chunks.next()) {
    if (bad(f->write_str(c->valid))) return ERR;
    if (!c->invalid.is_empty() && bad(f->write_str("\xEF\xBF\xBD"_s))) return ERR;
  }
  return OK;
}

fmt::Result debug_bytes(Slice<const u8> bytes, Formatter* f) {
  core::str::lossy::Debug d{bytes};
  return core::str::lossy::debug_lossy(&d, f);
}

fmt::Result debug_cstring(const CString& c, Formatter* f) {
  return ::quon::alloc::ffi::c_str::debug_c_string(&c, f);
}

fmt::Result debug_stdio(const void* p, Formatter* f) {
  const Stdio& s = *static_cast<const Stdio*>(p);
  switch (s.kind()) {
    case Stdio::Kind::Inherit: return f->write_str("Inherit"_s);
    case Stdio::Kind::Null: return f->write_str("Null"_s);
    case Stdio::Kind::MakePipe: return f->write_str("MakePipe"_s);
    case Stdio::Kind::Fd: {
      i32 fd = s.raw_fd();
      return f->debug_tuple_field1_finish("Fd"_s, debug_ref<fmt::num::debug_i32>(&fd));
    }
    case Stdio::Kind::StaticFd: {
      i32 fd = s.raw_fd();
      return f->debug_tuple_field1_finish("StaticFd"_s, debug_ref<fmt::num::debug_i32>(&fd));
    }
  }
  return ERR;
}

fmt::Result debug_cstring_ref(const void* p, Formatter* f) {
  return debug_cstring(*static_cast<const CString*>(p), f);
}

fmt::Result debug_u32_vec(const void* p, Formatter* f) {
  const Vec<u32>& v = *static_cast<const Vec<u32>*>(p);
  fmt::DebugList l = f->debug_list();
  for (usize i = 0; i < v.len(); ++i) l.entry(debug_ref<fmt::num::debug_u32>(&v[i]));
  return l.finish();
}

template <fmt::Result (*Inner)(const void*, Formatter*)>
fmt::Result debug_some(const void* p, Formatter* f) {
  return f->debug_tuple_field1_finish("Some"_s, fmt::DebugRef{const_cast<void*>(p), &fmt::FMT_VTABLE_OF<char, Inner>});
}

fmt::Result debug_command_pretty(const Command& c, Formatter* f) {
  fmt::DebugStruct s = f->debug_struct("Command"_s);
  s.field("program"_s, debug_ref<debug_cstring_ref>(&c.program_cstr()));
  s.field("args"_s, debug_ref<debug_c_string_array>(&c.get_argv()));
  if (!c.env().is_unchanged()) s.field("env"_s, debug_ref<process::env::debug_command_env>(&c.env()));
  if (c.cwd_cstr().is_some()) s.field("cwd"_s, debug_ref<debug_some<debug_cstring_ref>>(&*c.cwd_cstr()));
  Option<u32> uid = c.get_uid(), gid = c.get_gid();
  if (uid.is_some()) s.field("uid"_s, debug_ref<debug_some<fmt::num::debug_u32>>(&*uid));
  if (gid.is_some()) s.field("gid"_s, debug_ref<debug_some<fmt::num::debug_u32>>(&*gid));
  if (c.get_groups().is_some()) s.field("groups"_s, debug_ref<debug_some<debug_u32_vec>>(&*c.get_groups()));
  if (c.get_stdin().is_some()) s.field("stdin"_s, debug_ref<debug_some<debug_stdio>>(&*c.get_stdin()));
  if (c.get_stdout().is_some()) s.field("stdout"_s, debug_ref<debug_some<debug_stdio>>(&*c.get_stdout()));
  if (c.get_stderr().is_some()) s.field("stderr"_s, debug_ref<debug_some<debug_stdio>>(&*c.get_stderr()));
  Option<i32> pgroup = c.get_pgroup();
  if (pgroup.is_some()) s.field("pgroup"_s, debug_ref<debug_some<fmt::num::debug_i32>>(&*pgroup));
  bool pidfd = c.get_create_pidfd();
  s.field("create_pidfd"_s, debug_ref<fmt::debug_bool>(&pidfd));
  return s.finish();
}

fmt::Result debug_command_line(const Command& c, Formatter* f) {
  if (c.cwd_cstr().is_some()) {
    if (bad(f->write_str("cd "_s)) || bad(debug_cstring(*c.cwd_cstr(), f)) || bad(f->write_str(" && "_s))) return ERR;
  }
  Slice<const EnvVar> vars = c.env().vars();
  if (c.env().does_clear()) {
    if (bad(f->write_str("env -i "_s))) return ERR;
  } else {
    bool any_removed = false;
    for (usize i = 0; i < vars.len; ++i) {
      if (vars.ptr[i].value.is_some()) continue;
      if (!any_removed && bad(f->write_str("env "_s))) return ERR;
      any_removed = true;
      if (bad(f->write_str("-u "_s)) || bad(write_lossy(vars.ptr[i].key.as_slice(), f)) || bad(f->write_str(" "_s))) return ERR;
    }
  }
  for (usize i = 0; i < vars.len; ++i) {
    if (vars.ptr[i].value.is_none()) continue;
    if (bad(write_lossy(vars.ptr[i].key.as_slice(), f)) || bad(f->write_str("="_s)) ||
        bad(debug_bytes(vars.ptr[i].value->as_slice(), f)) || bad(f->write_str(" "_s)))
      return ERR;
  }
  const CStringArray& argv = c.get_argv();
  Slice<const u8> arg0 = argv.get(0);
  if (!same_bytes(arg0, c.get_program())) {
    if (bad(f->write_str("["_s)) || bad(debug_cstring(c.program_cstr(), f)) || bad(f->write_str("] "_s))) return ERR;
  }
  core::ffi::c_str::CStr arg0_c = core::ffi::c_str::CStr::from_bytes_with_nul_unchecked(
      Slice<const u8>{arg0.ptr, arg0.len + 1});
  if (bad(core::ffi::c_str::debug_c_str(&arg0_c, f))) return ERR;
  for (usize i = 1; i < argv.len(); ++i) {
    if (bad(f->write_str(" "_s)) || bad(debug_bytes(argv.get(i), f))) return ERR;
  }
  return OK;
}

}  // namespace

ProgramKind program_kind(Slice<const u8> program) {
  if (program.len > 0 && program.ptr[0] == '/') return ProgramKind::Absolute;
  if (program.len > 0 && ::memchr(program.ptr, '/', program.len) != nullptr) return ProgramKind::Relative;
  return ProgramKind::PathLookup;
}

// ---- CStringArray ---------------------------------------------------------------------

CStringArray::CStringArray() { ptrs_.push(nullptr); }

CStringArray CStringArray::with_capacity(usize capacity) {
  CStringArray a;
  a.ptrs_.reserve(capacity);
  return a;
}

CStringArray& CStringArray::operator=(CStringArray&& o) {
  if (this != &o) {
    free_all();
    ptrs_ = ::std::move(o.ptrs_);
  }
  return *this;
}


void CStringArray::push(CString item) {
  usize last = ptrs_.len() - 1;
  ptrs_[last] = ::std::move(item).into_raw();
  ptrs_.push(nullptr);
}

void CStringArray::set(usize i, CString item) {
  if (i >= len()) (void)ptrs_[ptrs_.len()];  // an index past the strings: the index panic
  (void)CString::from_raw(ptrs_[i]);
  ptrs_[i] = ::std::move(item).into_raw();
}

Slice<const u8> CStringArray::get(usize i) const {
  if (i >= len()) (void)ptrs_[ptrs_.len()];
  const char* p = ptrs_[i];
  return Slice<const u8>{reinterpret_cast<const u8*>(p), ::strlen(p)};
}

fmt::Result debug_c_string_array(const void* p, Formatter* f) {
  const CStringArray& a = *static_cast<const CStringArray*>(p);
  fmt::DebugList l = f->debug_list();
  for (usize i = 0; i < a.len(); ++i) {
    Slice<const u8> s = a.get(i);
    core::ffi::c_str::CStr c = core::ffi::c_str::CStr::from_bytes_with_nul_unchecked(Slice<const u8>{s.ptr, s.len + 1});
    l.entry(debug_ref<core::ffi::c_str::debug_c_str>(&c));
  }
  return l.finish();
}

// ---- Streams --------------------------------------------------------------------------

void Stdio::release() {
  if (kind_ == Kind::Fd && fd_ != -1) (void)FileDesc::from_raw_fd(fd_);
  fd_ = -1;
}

ChildStdio& ChildStdio::operator=(ChildStdio&& o) {
  if (this != &o) {
    close_owned();
    kind_ = o.kind_, fd_ = o.fd_;
    o.kind_ = Kind::Inherit, o.fd_ = -1;
  }
  return *this;
}

void ChildStdio::close_owned() {
  if (kind_ == Kind::Owned && fd_ != -1) (void)FileDesc::from_raw_fd(fd_);
  if (kind_ == Kind::Owned) fd_ = -1;
}

namespace {

std::io::Result<ChildStdio> duplicate_above_standard(i32 fd) {
  auto r = pal::unix::cvt(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
  if (r.is_err()) return Err(::std::move(r.err()));
  return Ok(ChildStdio::owned(FileDesc::from_raw_fd(r.value())));
}

}  // namespace

std::io::Result<ChildStdio> to_child_stdio(const Stdio& s, bool readable, Option<FileDesc>* ours) {
  switch (s.kind()) {
    case Stdio::Kind::Inherit: return Ok(ChildStdio::inherit());
    case Stdio::Kind::Null: {
      int flags = (readable ? O_RDONLY : O_WRONLY) | O_CLOEXEC;
      auto r = pal::unix::cvt_r([&] { return ::open64("/dev/null", flags, 0666); });
      if (r.is_err()) return Err(::std::move(r.err()));
      return Ok(ChildStdio::owned(FileDesc::from_raw_fd(r.value())));
    }
    case Stdio::Kind::MakePipe: {
      auto r = pipe::unix::anon_pipe();
      if (r.is_err()) return Err(::std::move(r.err()));
      pipe::unix::Pipe& p = r.value();
      if (readable) {
        *ours = Option<FileDesc>(::std::move(p.write));
        return Ok(ChildStdio::owned(::std::move(p.read)));
      }
      *ours = Option<FileDesc>(::std::move(p.read));
      return Ok(ChildStdio::owned(::std::move(p.write)));
    }
    case Stdio::Kind::Fd:
      // Compared unsigned: anything that is not 0, 1 or 2 is passed as it is.
      if (u32(s.raw_fd()) > 2) return Ok(ChildStdio::explicit_(s.raw_fd()));
      return duplicate_above_standard(s.raw_fd());
    case Stdio::Kind::StaticFd: return duplicate_above_standard(s.raw_fd());
  }
  return Ok(ChildStdio::inherit());
}

// ---- Command --------------------------------------------------------------------------

namespace {

// Every string a command stores: a C string, or the stand-in when the bytes hold a NUL.
CString convert(Slice<const u8> bytes, bool* saw_nul) {
  auto r = CString::new_(bytes);
  if (r.is_ok()) return ::std::move(r.value());
  *saw_nul = true;
  return standin();
}

}  // namespace

Command::Command(Slice<const u8> program)
    : program_(convert(program, &saw_nul_)), program_kind_(program_kind(program)) {
  args_.push(convert(program, &saw_nul_));
}

void Command::arg(Slice<const u8> a) { args_.push(convert(a, &saw_nul_)); }
void Command::set_arg_0(Slice<const u8> a) { args_.set(0, convert(a, &saw_nul_)); }
void Command::cwd(Slice<const u8> dir) { cwd_ = Option<CString>(convert(dir, &saw_nul_)); }
void Command::chroot(Slice<const u8> dir) { chroot_ = Option<CString>(convert(dir, &saw_nul_)); }

void Command::groups(Slice<const u32> gids) {
  Vec<u32> v = Vec<u32>::with_capacity(gids.len);
  v.extend_from_slice(gids);
  groups_ = Option<Vec<u32>>(::std::move(v));
}

Option<Slice<const u8>> Command::get_cwd() const {
  if (cwd_.is_none()) return None;
  return cwd_->as_bytes();
}

Option<CStringArray> Command::capture_env() {
  if (env_.is_unchanged()) return None;
  CommandEnv merged;
  if (!env_.does_clear()) {
    Vec<sys::env::unix::EnvEntry> parent = sys::env::unix::env();
    for (usize i = 0; i < parent.len(); ++i)
      merged.set(parent[i].key.as_slice(), parent[i].value.as_slice());
  }
  Slice<const EnvVar> changes = env_.vars();
  for (usize i = 0; i < changes.len; ++i) {
    if (changes.ptr[i].value.is_some()) merged.set(changes.ptr[i].key.as_slice(), changes.ptr[i].value->as_slice());
    else merged.remove(changes.ptr[i].key.as_slice());
  }
  Slice<const EnvVar> all = merged.vars();
  CStringArray block = CStringArray::with_capacity(all.len + 1);
  for (usize i = 0; i < all.len; ++i) {
    if (all.ptr[i].value.is_none()) continue;
    Slice<const u8> k = all.ptr[i].key.as_slice(), v = all.ptr[i].value->as_slice();
    Vec<u8> entry = Vec<u8>::with_capacity(k.len + v.len + 2);
    entry.extend_from_slice(k);
    entry.push(u8('='));
    entry.extend_from_slice(v);
    auto c = CString::new_(entry.as_slice());
    if (c.is_err()) {
      saw_nul_ = true;
      continue;
    }
    block.push(::std::move(c.value()));
  }
  return Option<CStringArray>(::std::move(block));
}

std::io::Result<IoSetup> Command::setup_io(Stdio::Kind default_, bool needs_stdin) const {
  Stdio fallback_in = Stdio::of_kind(needs_stdin ? default_ : Stdio::Kind::Null);
  Stdio fallback = Stdio::of_kind(default_);
  const Stdio& in = stdin_.is_some() ? *stdin_ : fallback_in;
  const Stdio& out = stdout_.is_some() ? *stdout_ : fallback;
  const Stdio& err = stderr_.is_some() ? *stderr_ : fallback;
  StdioPipes ours{None, None, None};
  // A failure drops what the earlier conversions made, which closes it.
  auto ci = to_child_stdio(in, true, &ours.stdin_);
  if (ci.is_err()) return Err(::std::move(ci.err()));
  auto co = to_child_stdio(out, false, &ours.stdout_);
  if (co.is_err()) return Err(::std::move(co.err()));
  auto ce = to_child_stdio(err, false, &ours.stderr_);
  if (ce.is_err()) return Err(::std::move(ce.err()));
  return Ok(IoSetup{::std::move(ours), ChildPipes{::std::move(ci.value()), ::std::move(co.value()),
                                                  ::std::move(ce.value())}});
}

fmt::Result debug_command(const void* p, Formatter* f) {
  const Command& c = *static_cast<const Command*>(p);
  return f->alternate() ? debug_command_pretty(c, f) : debug_command_line(c, f);
}

fmt::Result debug_exit_code(const void* p, Formatter* f) {
  i32 code = static_cast<const ExitCode*>(p)->code;
  return f->debug_tuple_field1_finish("unix_exit_status"_s, debug_ref<fmt::num::debug_i32>(&code));
}

}  // namespace quon::std::sys::process::unix::common
