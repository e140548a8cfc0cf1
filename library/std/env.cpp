/*
 * Gives the program owned copies of its arguments, environment variables and directories, fetched
 * through the platform layer. Arguments and variables are first copied into a snapshot, which an
 * iterator then hands out from either end. The text iterators wrap the platform-string ones and
 * check UTF-8 only as an item is taken, so a bad item panics when reached and not when the
 * snapshot is made. The debug functions receive untyped pointers, as formatting callbacks do, and
 * show just the items still to be taken.
 */
#include "std/env.h"

#include "core/fmt/builders.h"
#include "core/fmt/format_args.h"
#include "core/option/unwrap_failed.h"
#include "core/panicking.h"
#include "core/result/unwrap_failed.h"
#include "std/io/error/const_error.h"
#include "std/sys/args/unix.h"
#include "std/sys/fs/unix.h"
#include "std/sys/pal/unix/os.h"

namespace quon::std::env {

namespace {

using core::fmt::Formatter;
using core::fmt::format_args::arg;
template <core::fmt::format_args::Literal S>
using FmtArgs = core::fmt::format_args::Args<S>;
namespace ffi_os = ffi::os_str;

constexpr Str RESULT_UNWRAP = "called `Result::unwrap()` on an `Err` value"_s;

OsString copy_bytes(Slice<const u8> b) {
  Vec<u8> v = Vec<u8>::with_capacity(b.len);
  v.extend_from_slice(b);
  return OsString(::std::move(v));
}

// A platform string taken as text; one that is not UTF-8 is the unwrap failure with the
// string's Debug form.
String into_string_or_panic(OsString s, const Location* location) {
  // The bytes are moved out for the check and, if it fails, moved back into a platform string that
  // the panic message can print.
  Vec<u8> bytes = ::std::move(s.as_mut_vec());
  if (!OsStr::from_bytes(bytes.as_slice()).to_str().is_ok()) {
    OsString back(::std::move(bytes));
    core::result::unwrap_failed(
        RESULT_UNWRAP, core::fmt::debug_ref<ffi_os::debug_os_string>(&back), location);
  }
  // The unchecked conversion rests on the UTF-8 test above; keep the two together.
  return String::from_utf8_unchecked(::std::move(bytes));
}

}  // namespace

// ---- Arguments ------------------------------------------------------------------------

Option<OsString> ArgsOs::next() {
  // Untaken items are those from front_ up to but not including back_, and both ends share these
  // bounds, so no item is given out twice. With three items, next() gives 0, next_back() gives 2,
  // next() gives 1, and then both return None.
  if (front_ == back_) return None;
  return ::std::move(items_[front_++]);
}

Option<OsString> ArgsOs::next_back() {
  if (front_ == back_) return None;
  // back_ is one past the last untaken item, so it steps down before the read. The emptied slot
  // then lies outside remaining().
  return ::std::move(items_[--back_]);
}

Option<String> Args::next() {
  Option<OsString> s = inner_.next();
  if (!s) return None;
  // The item has already left the inner iterator here, so a panic on bad text does not put it
  // back.
  return into_string_or_panic(::std::move(*s), QUON_HERE);
}

Option<String> Args::next_back() {
  Option<OsString> s = inner_.next_back();
  if (!s) return None;
  return into_string_or_panic(::std::move(*s), QUON_HERE);
}

ArgsOs args_os() {
  // Relaxed loads order nothing between the pointer and the count; this relies on both having been
  // stored before the call.
  const u8* const* argv = sys::args::unix::imp::ARGV.load(::std::memory_order_relaxed);
  if (argv == nullptr) return ArgsOs(Vec<OsString>());
  usize argc = usize(sys::args::unix::imp::ARGC.load(::std::memory_order_relaxed));
  Vec<OsString> items = Vec<OsString>::with_capacity(argc);
  for (usize i = 0; i < argc; ++i) {
    const u8* a = argv[i];
    // The count is thus only an upper bound: with a count of 4 and a null at index 2, two items
    // result.
    if (a == nullptr) break;
    items.push(copy_bytes(Slice<const u8>{a, __builtin_strlen(reinterpret_cast<const char*>(a))}));
  }
  return ArgsOs(::std::move(items));
}

Args args() { return Args(args_os()); }

namespace {

core::fmt::Result debug_os_string_list(Slice<const OsString> items, Formatter* f) {
  core::fmt::DebugList l = f->debug_list();
  for (const OsString& s : items) l.entry(core::fmt::debug_ref<ffi_os::debug_os_string>(&s));
  return l.finish();
}

// Wraps the slice in one object, so that a callback taking a single untyped pointer can reach both
// its address and its length.
struct ItemList {
  Slice<const OsString> items;
};
core::fmt::Result debug_item_list(const void* l, Formatter* f) {
  return debug_os_string_list(static_cast<const ItemList*>(l)->items, f);
}

}  // namespace

core::fmt::Result debug_args_os(const void* a, Formatter* f) {
  // Passed on by address, so it must be a local that lives until the formatting call returns.
  ItemList l{static_cast<const ArgsOs*>(a)->remaining()};
  return f->debug_struct_field1_finish("ArgsOs"_s, "inner"_s, core::fmt::debug_ref<debug_item_list>(&l));
}

core::fmt::Result debug_args(const void* a, Formatter* f) {
  ItemList l{static_cast<const Args*>(a)->inner().remaining()};
  return f->debug_struct_field1_finish("Args"_s, "inner"_s, core::fmt::debug_ref<debug_item_list>(&l));
}

// ---- Variables ------------------------------------------------------------------------

Option<VarOs> VarsOs::next() {
  if (front_ == back_) return None;
  // Key and value are moved out of the snapshot, not copied; advancing front_ in the same step
  // keeps the emptied entry out of remaining().
  sys::env::unix::EnvEntry& e = items_[front_++];
  return VarOs{OsString(::std::move(e.key)), OsString(::std::move(e.value))};
}

Option<VarOs> VarsOs::next_back() {
  if (front_ == back_) return None;
  sys::env::unix::EnvEntry& e = items_[--back_];
  return VarOs{OsString(::std::move(e.key)), OsString(::std::move(e.value))};
}

Option<Var> Vars::next() {
  Option<VarOs> v = inner_.next();
  if (!v) return None;
  // The key is converted first, so when key and value are both invalid the panic shows the key.
  String k = into_string_or_panic(::std::move(v->key), QUON_HERE);
  return Var{::std::move(k), into_string_or_panic(::std::move(v->value), QUON_HERE)};
}

Option<Var> Vars::next_back() {
  Option<VarOs> v = inner_.next_back();
  if (!v) return None;
  String k = into_string_or_panic(::std::move(v->key), QUON_HERE);
  return Var{::std::move(k), into_string_or_panic(::std::move(v->value), QUON_HERE)};
}

VarsOs vars_os() { return VarsOs(sys::env::unix::env()); }
Vars vars() { return Vars(vars_os()); }

namespace {

using Entries = Slice<const sys::env::unix::EnvEntry>;

// One entry as a tuple: ("key", "value"), as platform strings or as text.
template <bool AsText>
core::fmt::Result debug_entry(const void* p, Formatter* f) {
  const auto* e = static_cast<const sys::env::unix::EnvEntry*>(p);
  if constexpr (AsText) {
    // Both halves are checked before the tuple is begun, so an invalid entry panics with nothing
    // of it written. The resulting text views borrow the entry's bytes.
    auto k = OsStr::from_bytes(e->key.as_slice()).to_str();
    if (!k.is_ok()) core::option::unwrap_failed(QUON_HERE);
    auto v = OsStr::from_bytes(e->value.as_slice()).to_str();
    if (!v.is_ok()) core::option::unwrap_failed(QUON_HERE);
    Str ks = k.value(), vs = v.value();
    core::fmt::DebugTuple t = f->debug_tuple(""_s);
    t.field(core::fmt::debug_ref<core::fmt::debug_str>(&ks));
    t.field(core::fmt::debug_ref<core::fmt::debug_str>(&vs));
    return t.finish();
  } else {
    OsStr ks = OsStr::from_bytes(e->key.as_slice()), vs = OsStr::from_bytes(e->value.as_slice());
    core::fmt::DebugTuple t = f->debug_tuple(""_s);
    t.field(core::fmt::debug_ref<ffi_os::debug_os_str>(&ks));
    t.field(core::fmt::debug_ref<ffi_os::debug_os_str>(&vs));
    return t.finish();
  }
}

template <bool AsText>
core::fmt::Result debug_entries(const void* p, Formatter* f) {
  // The pointer leads to the slice object, not to its first entry; callers must pass the address
  // of an `Entries`.
  const Entries* entries = static_cast<const Entries*>(p);
  core::fmt::DebugList l = f->debug_list();
  for (const sys::env::unix::EnvEntry& e : *entries) l.entry(core::fmt::debug_ref<debug_entry<AsText>>(&e));
  return l.finish();
}

}  // namespace

core::fmt::Result debug_vars_os(const void* v, Formatter* f) {
  Entries e = static_cast<const VarsOs*>(v)->remaining();
  return f->debug_struct_field1_finish("VarsOs"_s, "inner"_s, core::fmt::debug_ref<debug_entries<false>>(&e));
}

core::fmt::Result debug_vars(const void* v, Formatter* f) {
  Entries e = static_cast<const Vars*>(v)->inner().remaining();
  return f->debug_struct_field1_finish("Vars"_s, "inner"_s, core::fmt::debug_ref<debug_entries<true>>(&e));
}

core::fmt::Result display_var_error(const void* p, Formatter* f) {
  const VarError* e = static_cast<const VarError*>(p);
  // The kind decides, not the bytes: a variable that is set to an invalid value carries bytes,
  // while a missing one carries an empty string that must not be shown.
  if (e->kind() == VarError::Kind::NotPresent) return f->write_str("environment variable not found"_s);
  FmtArgs<"environment variable was not valid unicode: {:?}"> m{arg(&e->bytes(), ffi_os::debug_os_string)};
  return f->write_fmt(m.get());
}

core::fmt::Result debug_var_error(const void* p, Formatter* f) {
  const VarError* e = static_cast<const VarError*>(p);
  if (e->kind() == VarError::Kind::NotPresent) return f->write_str("NotPresent"_s);
  return f->debug_tuple_field1_finish("NotUnicode"_s,
                                      core::fmt::debug_ref<ffi_os::debug_os_string>(&e->bytes()));
}

Option<OsString> _var_os(Slice<const u8> key) {
  Option<Vec<u8>> v = sys::env::unix::getenv(key);
  if (!v) return None;
  return OsString(::std::move(*v));
}

core::result::Result<String, VarError> _var(Slice<const u8> key) {
  Option<OsString> v = _var_os(key);
  if (!v) return Err(VarError::not_present());
  // The same check as for the iterators, but without a panic: rejected bytes travel back inside
  // the error, so the caller still has the value.
  Vec<u8> bytes = ::std::move(v->as_mut_vec());
  if (!OsStr::from_bytes(bytes.as_slice()).to_str().is_ok()) {
    return Err(VarError::not_unicode(OsString(::std::move(bytes))));
  }
  return Ok(String::from_utf8_unchecked(::std::move(bytes)));
}

namespace detail {

// Called by the inline set_var() once setenv has failed; it ends in a panic and does not return.
void set_var_failed(OsStr key, OsStr value, const io::Error& e) {
  FmtArgs<"failed to set environment variable `{:?}` to `{:?}`: {}"> m{
      arg(&key, ffi_os::debug_os_str), arg(&value, ffi_os::debug_os_str), arg(&e, io::error::display_error)};
  core::panicking::panic_fmt(m.get(), QUON_HERE);
}

void remove_var_failed(OsStr key, const io::Error& e) {
  FmtArgs<"failed to remove environment variable `{:?}`: {}"> m{arg(&key, ffi_os::debug_os_str),
                                                             arg(&e, io::error::display_error)};
  core::panicking::panic_fmt(m.get(), QUON_HERE);
}

}  // namespace detail

// ---- Directories ----------------------------------------------------------------------

io::Result<PathBuf> current_dir() {
  io::Result<Vec<u8>> cwd = sys::pal::unix::os::getcwd();
  if (cwd.is_err()) return Err(::std::move(cwd.err()));
  return Ok(PathBuf(::std::move(cwd.value())));
}

// The working directory belongs to the process, so relative paths change their meaning in other
// threads too.
io::Result<Unit> set_current_dir(Path path) { return sys::pal::unix::os::chdir(path.as_bytes()); }

Option<PathBuf> home_dir() {
  // The length is written by hand and leaves out the terminating NUL; it must change with the
  // name.
  Option<OsString> home = _var_os(Slice<const u8>{reinterpret_cast<const u8*>("HOME"), 4});
  if (home && home->as_os_str().len() != 0) return PathBuf(::std::move(*home));
  // Reached for an unset and for an empty HOME alike. Without a directory from here either, the
  // result is None, not a made-up default.
  Option<Vec<u8>> dir = sys::pal::unix::os::home_dir_from_passwd();
  if (!dir) return None;
  return PathBuf(::std::move(*dir));
}

PathBuf temp_dir() {
  Option<OsString> dir = _var_os(Slice<const u8>{reinterpret_cast<const u8*>("TMPDIR"), 6});
  // Unlike HOME, an empty value counts: TMPDIR="" gives an empty path and not "/tmp".
  if (dir) return PathBuf(::std::move(*dir));
  return PathBuf::from_str("/tmp"_s);
}

io::Result<PathBuf> current_exe() {
  constexpr char LINK[] = "/proc/self/exe";
  // The array's size counts its terminating NUL, hence the - 1: 15 bytes of storage, 14 of path.
  io::Result<Vec<u8>> target =
      sys::fs::unix::readlink(Slice<const u8>{reinterpret_cast<const u8*>(LINK), sizeof LINK - 1});
  // The link's text is returned unchecked. On Linux it ends in " (deleted)" once the executable
  // has been removed from its folder.
  if (target.is_ok()) return Ok(PathBuf(::std::move(target.value())));
  // Only a missing link is replaced by the fixed message about /proc; other errors, such as denied
  // permission, reach the caller unchanged.
  if (target.err().kind() == io::ErrorKind::NotFound) {
    return Err(io::Error::from_static(&io::error::const_error::NO_PROC_SELF_EXE));
  }
  return Err(::std::move(target.err()));
}

}  // namespace quon::std::env
