// The program's arguments and environment, and the process's place in the file system:
// current, home and temporary directories, the running executable, and the splitting and
// joining of search-path variables.
//
// Everything here is platform strings (`OsString`: bytes without NUL); the Unicode-checked
// variants (`args`, `vars`, `_var`) convert at the edge. Environment access goes through
// the one process-wide environment lock, and every result is a copy owned by the caller:
// later changes to the environment never reach an existing snapshot. Lookups never fail:
// a key with a NUL, a missing variable and an unknown home directory all read as "not set".
//
//   for (Option<OsString> a = std::env::args_os().next(); a; ...) ...;
//   core::Result<String, VarError> v = std::env::_var(OsStr::from_str("HOME"_s));
//   std::env::set_var(OsStr::from_str("LANG"_s), OsStr::from_str("C"_s));
#pragma once

#include "core/fmt/traits.h"
#include <utility>

#include "alloc/string.h"
#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/ffi/os_str.h"
#include "std/io/error.h"
#include "std/path.h"
#include "std/sys/env/unix.h"

namespace quon::std::env {

using alloc::string::String;
using alloc::vec::Vec;
using ffi::os_str::OsStr;
using ffi::os_str::OsString;
using path::Path;
using path::PathBuf;

// ---- Arguments ------------------------------------------------------------------------

// The arguments as platform strings, copied when created; iterable from both ends.
class QUON_EXPORT ArgsOs {
 public:
  explicit ArgsOs(Vec<OsString> items) : items_(::std::move(items)), front_(0), back_(items_.len()) {}
  Option<OsString> next();
  Option<OsString> next_back();
  usize len() const { return back_ - front_; }
  // The items not yet taken.
  Slice<const OsString> remaining() const { return items_.as_slice().sub(front_, back_); }

 private:
  Vec<OsString> items_;
  usize front_;
  usize back_;
};

// The arguments as text: each item is checked when taken, and one that is not UTF-8
// panics with the unwrap failure and the item in Debug form.
class QUON_EXPORT Args {
 public:
  explicit Args(ArgsOs inner) : inner_(::std::move(inner)) {}
  Option<String> next();
  Option<String> next_back();
  usize len() const { return inner_.len(); }
  const ArgsOs& inner() const { return inner_; }

 private:
  ArgsOs inner_;
};

// A fresh copy of the arguments start-up recorded; empty when none were recorded. A null
// entry before the count ends them early (argument parsers that move handled arguments to
// the end leave NULL in their place without lowering the count).
QUON_EXPORT ArgsOs args_os();
QUON_EXPORT Args args();

// "ArgsOs { inner: [..] }" / "Args { inner: [..] }" with the remaining items.
QUON_EXPORT core::fmt::Result debug_args_os(const void* a /* ArgsOs* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_args(const void* a /* Args* */, core::fmt::Formatter* f);

// ---- Variables ------------------------------------------------------------------------

struct VarOs {
  OsString key;
  OsString value;
};
struct Var {
  String key;
  String value;
};

// A snapshot of every variable, in the C library's order.
class QUON_EXPORT VarsOs {
 public:
  explicit VarsOs(Vec<sys::env::unix::EnvEntry> items)
      : items_(::std::move(items)), front_(0), back_(items_.len()) {}
  Option<VarOs> next();
  Option<VarOs> next_back();
  usize len() const { return back_ - front_; }
  Slice<const sys::env::unix::EnvEntry> remaining() const { return items_.as_slice().sub(front_, back_); }

 private:
  Vec<sys::env::unix::EnvEntry> items_;
  usize front_;
  usize back_;
};

// The snapshot as text: key and value are checked when taken (the unwrap failure panics on
// bytes that are not UTF-8).
class QUON_EXPORT Vars {
 public:
  explicit Vars(VarsOs inner) : inner_(::std::move(inner)) {}
  Option<Var> next();
  Option<Var> next_back();
  usize len() const { return inner_.len(); }
  const VarsOs& inner() const { return inner_; }

 private:
  VarsOs inner_;
};

QUON_EXPORT VarsOs vars_os();
QUON_EXPORT Vars vars();

// "VarsOs { inner: [(k, v), ..] }" / "Vars { inner: [(k, v), ..] }"; `Vars` shows its
// entries as text and panics with the Option unwrap failure on one that is not UTF-8.
QUON_EXPORT core::fmt::Result debug_vars_os(const void* v /* VarsOs* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_vars(const void* v /* Vars* */, core::fmt::Formatter* f);

// Why `_var` found no text: the variable is not set, or its value is not UTF-8.
class VarError {
 public:
  enum class Kind : u8 { NotPresent = 0, NotUnicode = 1 };
  static VarError not_present() { return VarError(Kind::NotPresent, OsString()); }
  static VarError not_unicode(OsString bytes) { return VarError(Kind::NotUnicode, ::std::move(bytes)); }
  Kind kind() const { return kind_; }
  // The value that failed the check (empty for NotPresent).
  const OsString& bytes() const { return bytes_; }

 private:
  VarError(Kind k, OsString b) : kind_(k), bytes_(::std::move(b)) {}
  Kind kind_;
  OsString bytes_;
};

// "environment variable not found" / "environment variable was not valid unicode: {:?}".
QUON_EXPORT core::fmt::Result display_var_error(const void* e /* VarError* */, core::fmt::Formatter* f);
// "NotPresent" / "NotUnicode(\"..\")".
QUON_EXPORT core::fmt::Result debug_var_error(const void* e /* VarError* */, core::fmt::Formatter* f);

// A copy of the variable's value, or None.
QUON_EXPORT Option<OsString> _var_os(Slice<const u8> key);
QUON_EXPORT core::result::Result<String, VarError> _var(Slice<const u8> key);
inline Option<OsString> var_os(OsStr key) { return _var_os(key.as_bytes()); }
inline core::result::Result<String, VarError> var(OsStr key) { return _var(key.as_bytes()); }

namespace detail {
[[noreturn, gnu::cold]] QUON_EXPORT void set_var_failed(OsStr key, OsStr value, const io::Error& e);
[[noreturn, gnu::cold]] QUON_EXPORT void remove_var_failed(OsStr key, const io::Error& e);
}  // namespace detail

// Sets or removes a variable for the whole process. A key or value with a NUL, or a
// failure of the C library, panics: "failed to set environment variable `{key:?}` to
// `{value:?}`: {error}" / "failed to remove environment variable `{key:?}`: {error}".
inline void set_var(OsStr key, OsStr value) {
  io::Result<Unit> r = sys::env::unix::setenv(key.as_bytes(), value.as_bytes());
  if (r.is_err()) detail::set_var_failed(key, value, r.err());
}
inline void remove_var(OsStr key) {
  io::Result<Unit> r = sys::env::unix::unsetenv(key.as_bytes());
  if (r.is_err()) detail::remove_var_failed(key, r.err());
}

// ---- Directories ----------------------------------------------------------------------

QUON_EXPORT io::Result<PathBuf> current_dir();
QUON_EXPORT io::Result<Unit> set_current_dir(Path path);
// "HOME" when set and not empty, else the password database's entry for this user.
QUON_EXPORT Option<PathBuf> home_dir();
// "TMPDIR" when set (whatever its value), else "/tmp". Not checked to exist.
QUON_EXPORT PathBuf temp_dir();
// The running executable, read from the "/proc/self/exe" link; without /proc, the fixed
// Uncategorized error "no /proc/self/exe available. Is /proc mounted?".
QUON_EXPORT io::Result<PathBuf> current_exe();

// ---- Search paths ---------------------------------------------------------------------

// The pieces of a search-path value cut at every ':', empty ones included: "" gives one
// empty path, a trailing ':' a final empty path.
class QUON_EXPORT SplitPaths {
 public:
  explicit SplitPaths(Slice<const u8> bytes) : rest_(bytes), done_(false) {}
  Option<PathBuf> next();

 private:
  Slice<const u8> rest_;
  bool done_;
};
inline SplitPaths split_paths(OsStr s) { return SplitPaths(s.as_bytes()); }
// "SplitPaths { .. }".
QUON_EXPORT core::fmt::Result debug_split_paths(const void* s, core::fmt::Formatter* f);

// A segment given to `join_paths` contains ':'. Display "path segment contains separator `:`",
// Debug "JoinPathsError { inner: JoinPathsError }".
struct JoinPathsError {};
QUON_EXPORT core::fmt::Result display_join_paths_error(const void* e, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_join_paths_error(const void* e, core::fmt::Formatter* f);

// Joins the segments with ':' (any range of values with `as_bytes()`, or byte slices).
template <class Range>
core::result::Result<OsString, JoinPathsError> join_paths(const Range& segments) {
  Vec<u8> out;
  bool first = true;
  for (const auto& s : segments) {
    Slice<const u8> b = [&] {
      if constexpr (requires { s.as_bytes(); }) return Slice<const u8>(s.as_bytes());
      else return Slice<const u8>(s);
    }();
    if (b.len != 0 && __builtin_memchr(b.ptr, ':', b.len) != nullptr) return Err(JoinPathsError{});
    if (!first) out.push(u8(':'));
    first = false;
    out.extend_from_slice(b);
  }
  return Ok(OsString(::std::move(out)));
}

}  // namespace quon::std::env

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Display, quon::std::env::VarError, &quon::std::env::display_var_error)
QUON_FORMAT_TRAIT(Debug, quon::std::env::VarError, &quon::std::env::debug_var_error)

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::std::env::ArgsOs, &quon::std::env::debug_args_os)
QUON_FORMAT_TRAIT(Debug, quon::std::env::Args, &quon::std::env::debug_args)
QUON_FORMAT_TRAIT(Debug, quon::std::env::VarsOs, &quon::std::env::debug_vars_os)
QUON_FORMAT_TRAIT(Debug, quon::std::env::Vars, &quon::std::env::debug_vars)
QUON_FORMAT_TRAIT(Debug, quon::std::env::SplitPaths, &quon::std::env::debug_split_paths)
QUON_FORMAT_TRAIT(Display, quon::std::env::JoinPathsError, &quon::std::env::display_join_paths_error)
QUON_FORMAT_TRAIT(Debug, quon::std::env::JoinPathsError, &quon::std::env::debug_join_paths_error)
