// Paths: `Path` (a borrowed view of path bytes) and `PathBuf` (an owned, growable path),
// with purely lexical operations: splitting into components, parent, file name, stem and
// extension, joining and popping, prefix tests, comparison, lexical normalisation. Only
// `absolute` reads something outside the value (the current directory).
//
// A path is platform-string bytes (`OsStr`): any bytes, no encoding promised. The only
// separator is '/', a path is absolute exactly when its first byte is '/', and there are no
// prefixes (the `Prefix` slot of the component machinery stays empty here). Equality and
// ordering compare component sequences, so "a//b", "a/./b" and "a/b/" are all equal to
// "a/b". A `Path` never owns its bytes: it must not outlive the buffer it views, and a
// `PathBuf` mutation invalidates views into it (the mutators themselves accept such views).
//
//   PathBuf p = Path::new_("/etc"_s).join(Path::new_("hosts.txt"_s));
//   p.set_extension(OsStr::from_str("bak"_s));          // "/etc/hosts.bak"
//   Option<Path> dir = p.parent();                       // "/etc"
#pragma once

#include "core/fmt/traits.h"
#include <compare>
#include <utility>

#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"
#include "core/str/error.h"
#include "core/types.h"
#include "std/ffi/os_str.h"
#include "std/io/error.h"

namespace quon::std::path {

using ffi::os_str::OsStr;
using ffi::os_str::OsString;

class Path;
class PathBuf;
class Components;

// The component-wise comparison of two fresh iterators (-1, 0, 1), with the byte fast path.
QUON_EXPORT i8 compare_components(Components left, Components right);
// The same comparison without the fast path: the plain walk over both sequences.
QUON_EXPORT i8 compare_components_plain(Components left, Components right);

// The parsing state at each end of a `Components`, in the order the start of a path is
// passed through.
enum class State : u8 { Prefix = 0, StartDir = 1, Body = 2, Done = 3 };

// The kinds of component, in their comparison order.
enum class ComponentKind : u8 { Prefix = 0, RootDir = 1, CurDir = 2, ParentDir = 3, Normal = 4 };

// One component. `Normal` holds its bytes (non-empty, no '/', neither "." nor ".."); the
// others hold none. Never `Prefix` on this platform.
struct Component {
  ComponentKind kind;
  Slice<const u8> normal;

  static constexpr Component root_dir() { return {ComponentKind::RootDir, {nullptr, 0}}; }
  static constexpr Component cur_dir() { return {ComponentKind::CurDir, {nullptr, 0}}; }
  static constexpr Component parent_dir() { return {ComponentKind::ParentDir, {nullptr, 0}}; }
  static constexpr Component normal_of(Slice<const u8> b) { return {ComponentKind::Normal, b}; }

  // The string form: "/", ".", "..", or the bytes of a `Normal`.
  QUON_EXPORT OsStr as_os_str() const;
  bool operator==(const Component& o) const {
    if (kind != o.kind) return false;
    return kind != ComponentKind::Normal ||
           (normal.len == o.normal.len && __builtin_memcmp(normal.ptr, o.normal.ptr, normal.len) == 0);
  }
  // Comparison order: by kind, then `Normal` bytes lexicographically (-1, 0, 1).
  QUON_EXPORT i8 cmp(const Component& o) const;
};

namespace detail {
// A body piece: nothing for an empty piece (repeated separators) and for ".".
inline Option<Component> classify_piece(Slice<const u8> piece) {
  if (piece.len == 0) return None;
  if (piece.ptr[0] == '.') {
    if (piece.len == 1) return None;
    if (piece.len == 2 && piece.ptr[1] == '.') return Component::parent_dir();
  }
  return Component::normal_of(piece);
}
}  // namespace detail

// The components of a path, from either end. Forward and backward iteration are mirror
// images; the two ends may be mixed and never yield a component twice.
class Components {
 public:
  explicit Components(Slice<const u8> path)
      : path_(path), has_physical_root_(path.len != 0 && path.ptr[0] == '/'),
        front_(State::Prefix), back_(State::Body) {}

  // The body pieces are read inline; the start of the path and the ends' meeting go
  // through the whole state machine out of line.
  Option<Component> next() {
    if (front_ != State::Body || back_ != State::Body) return next_slow();
    const u8* p = path_.ptr;
    usize n = path_.len;
    while (n != 0) {
      usize i = 0;
      while (i < n && p[i] != '/') ++i;
      Option<Component> c = detail::classify_piece(Slice<const u8>{p, i});
      usize taken = i < n ? i + 1 : i;
      p += taken;
      n -= taken;
      if (c) {
        path_ = Slice<const u8>{p, n};
        return c;
      }
    }
    path_ = Slice<const u8>{p, 0};
    front_ = State::Done;
    return None;
  }
  // From the back, the body ends where the start bytes that the front still owns begin.
  Option<Component> next_back() {
    if (back_ != State::Body || front_ == State::Done) return next_back_slow();
    const u8* p = path_.ptr;
    usize n = path_.len;
    const usize start = front_ == State::Body ? 0 : len_before_body();
    while (n > start) {
      usize j = n;
      while (j > start && p[j - 1] != '/') --j;
      Option<Component> c = detail::classify_piece(Slice<const u8>{p + j, n - j});
      n = j > start ? j - 1 : j;
      if (c) {
        path_.len = n;
        return c;
      }
    }
    path_.len = n;
    back_ = State::StartDir;
    return next_back_slow();
  }
  // What is left, without the pieces that yield nothing (runs of separators, single dots)
  // at an end that is inside the body: it parses as exactly the components still to come,
  // and never ends with a separator unless it is the root.
  QUON_EXPORT Path as_path() const;

  // Component-wise equality of what is left at both ends.
  QUON_EXPORT bool operator==(const Components& o) const;

  Slice<const u8> remaining_bytes() const { return path_; }
  State front_state() const { return front_; }
  State back_state() const { return back_; }

 private:
  friend i8 compare_components(Components, Components);

  bool finished() const { return front_ == State::Done || back_ == State::Done || front_ > back_; }
  // A leading "." (alone or before a separator) of a relative path is a `CurDir`.
  bool include_cur_dir() const {
    return !has_physical_root_ && path_.len != 0 && path_.ptr[0] == '.' &&
           (path_.len == 1 || path_.ptr[1] == '/');
  }
  // The start bytes (a root, or that leading ".") while the front has not passed them.
  usize len_before_body() const {
    if (front_ > State::StartDir) return 0;
    return has_physical_root_ || include_cur_dir() ? 1 : 0;
  }
  // The next body piece from the front/back: how many bytes it takes (with its separator)
  // and the component it is, if any.
  usize parse_next(Option<Component>* out) const;
  usize parse_next_back(Option<Component>* out) const;
  void trim_left();
  void trim_right();
  // The whole state machine, for the ends outside the body.
  QUON_EXPORT Option<Component> next_slow();
  QUON_EXPORT Option<Component> next_back_slow();

  Slice<const u8> path_;
  bool has_physical_root_;
  State front_;
  State back_;
};

// The components as their string forms.
class QUON_EXPORT Iter {
 public:
  explicit Iter(Components inner) : inner_(inner) {}
  Option<OsStr> next();
  Option<OsStr> next_back();
  Path as_path() const;

 private:
  Components inner_;
};

// `strip_prefix` found no such prefix. Display "prefix not found".
struct StripPrefixError {};
// `normalize_lexically` met a ".." that leaves the base.
struct NormalizeError {};

// The Display adapter of `Path::display`: the bytes decoded lossily.
struct Display;

class QUON_EXPORT Path {
 public:
  constexpr explicit Path(Slice<const u8> bytes) : inner_(bytes) {}
  static constexpr Path from_bytes(Slice<const u8> bytes) { return Path(bytes); }
  static Path new_(Str s) { return Path(Slice<const u8>{s.bytes(), s.len}); }
  static Path from_os_str(OsStr s) { return Path(s.as_bytes()); }

  constexpr Slice<const u8> as_bytes() const { return inner_; }
  OsStr as_os_str() const { return OsStr::from_bytes(inner_); }
  constexpr usize len() const { return inner_.len; }
  constexpr bool is_empty() const { return inner_.len == 0; }
  // The bytes as text, when they are UTF-8.
  core::result::Result<Str, core::str::error::Utf8Error> to_str() const { return as_os_str().to_str(); }
  PathBuf to_path_buf() const;

  Components components() const { return Components(inner_); }
  Iter iter() const { return Iter(components()); }

  // Everything but the last component; none for the root alone and the empty path. The
  // parent of a single relative name is the empty path.
  Option<Path> parent() const;
  // The last component when it is a `Normal` one (trailing "/" and "/." are ignored).
  Option<OsStr> file_name() const;
  // The file name before / after its last dot ("..", names without a dot and names whose
  // only dot is the first byte have no extension).
  Option<OsStr> file_stem() const;
  Option<OsStr> extension() const;
  // The file name before its first dot that is not the first byte.
  Option<OsStr> file_prefix() const;

  bool has_root() const { return inner_.len != 0 && inner_.ptr[0] == '/'; }
  bool is_absolute() const { return has_root(); }
  bool is_relative() const { return !has_root(); }

  // Questions to the file system (defined with the file module): whether something
  // exists there (symbolic links followed; an error, a broken link or a denied search all
  // read as false), the same with the error kept, and its type.
  bool exists() const;
  io::Result<bool> try_exists() const;
  bool is_file() const;
  bool is_dir() const;
  bool is_symlink() const;

  // Component-wise prefix and suffix tests.
  bool starts_with(Path base) const;
  bool ends_with(Path child) const;
  // What is left after `base`'s components; `StripPrefixError` when `base` is not a prefix.
  core::result::Result<Path, StripPrefixError> strip_prefix(Path base) const;

  PathBuf join(Path p) const;
  PathBuf with_file_name(OsStr name) const;
  PathBuf with_extension(OsStr ext) const;
  PathBuf with_added_extension(OsStr ext) const;
  // "." and inner ".." resolved without the file system; fails when a ".." would leave the
  // path's start (a root, a leading ".", or nothing).
  core::result::Result<PathBuf, NormalizeError> normalize_lexically() const;

  inline Display display() const;

  // Component-wise equality and ordering (-1, 0, 1); identical bytes are equal at once.
  bool eq(Path o) const;
  i8 cmp(Path o) const { return compare_components(components(), o.components()); }
  friend bool operator==(Path a, Path b) { return a.eq(b); }
  friend ::std::strong_ordering operator<=>(Path a, Path b) { return a.cmp(b) <=> 0; }

 private:
  Slice<const u8> inner_;
};

struct Display {
  Path path;
};

inline Display Path::display() const { return Display{*this}; }

class QUON_EXPORT PathBuf {
 public:
  PathBuf() = default;
  explicit PathBuf(OsString s) : inner_(::std::move(s)) {}
  explicit PathBuf(::quon::alloc::vec::Vec<u8> bytes) : inner_(::std::move(bytes)) {}
  static PathBuf from(Path p);
  static PathBuf from_str(Str s) { return from(Path::new_(s)); }
  static PathBuf with_capacity(usize capacity) {
    return PathBuf(::quon::alloc::vec::Vec<u8>::with_capacity(capacity));
  }
  PathBuf(PathBuf&&) = default;
  PathBuf& operator=(PathBuf&&) = default;
  PathBuf clone() const { return from(as_path()); }

  Path as_path() const { return Path(inner_.as_os_str().as_bytes()); }
  operator Path() const { return as_path(); }
  Slice<const u8> as_bytes() const { return inner_.as_os_str().as_bytes(); }
  OsStr as_os_str() const { return inner_.as_os_str(); }
  OsString& as_mut_os_string() { return inner_; }
  ::quon::alloc::vec::Vec<u8>& as_mut_vec() { return inner_.as_mut_vec(); }
  OsString into_os_string() && { return ::std::move(inner_); }
  usize len() const { return as_bytes().len; }
  bool is_empty() const { return as_bytes().len == 0; }
  usize capacity() const { return inner_.capacity(); }
  void reserve(usize additional) { inner_.as_mut_vec().reserve(additional); }
  void clear() { inner_.as_mut_vec().clear(); }

  // The queries of the path it holds (views into this buffer).
  Components components() const { return as_path().components(); }
  Iter iter() const { return as_path().iter(); }
  Option<Path> parent() const { return as_path().parent(); }
  Option<OsStr> file_name() const { return as_path().file_name(); }
  Option<OsStr> file_stem() const { return as_path().file_stem(); }
  Option<OsStr> extension() const { return as_path().extension(); }
  Option<OsStr> file_prefix() const { return as_path().file_prefix(); }
  bool has_root() const { return as_path().has_root(); }
  bool is_absolute() const { return as_path().is_absolute(); }
  bool is_relative() const { return as_path().is_relative(); }
  bool exists() const { return as_path().exists(); }
  io::Result<bool> try_exists() const { return as_path().try_exists(); }
  bool is_file() const { return as_path().is_file(); }
  bool is_dir() const { return as_path().is_dir(); }
  bool is_symlink() const { return as_path().is_symlink(); }
  bool starts_with(Path base) const { return as_path().starts_with(base); }
  bool ends_with(Path child) const { return as_path().ends_with(child); }
  core::result::Result<Path, StripPrefixError> strip_prefix(Path base) const { return as_path().strip_prefix(base); }
  PathBuf join(Path p) const { return as_path().join(p); }
  core::result::Result<Str, core::str::error::Utf8Error> to_str() const { return as_path().to_str(); }
  Display display() const { return as_path().display(); }

  // Appends `p` with one separator between, or replaces everything when `p` is absolute.
  // Pushing an empty path adds a trailing separator to a path without one.
  void push(Path p);
  // Truncates to the parent; false (and no change) when there is none.
  bool pop();
  // Replaces the file name (or, when there is none, pushes `name`).
  void set_file_name(OsStr name);
  // Replaces the extension (an empty one removes it); false when there is no file stem.
  // Panics when `ext` contains '/'.
  bool set_extension(OsStr ext);
  // Appends ".ext" to the file name; false when there is none. Panics when `ext` contains '/'.
  bool add_extension(OsStr ext);
  void push_trailing_sep();
  // Removes all trailing separators, unless the path is only a root.
  void pop_trailing_sep();
  void set_trailing_sep(bool trailing) {
    if (trailing)
      push_trailing_sep();
    else
      pop_trailing_sep();
  }

  friend bool operator==(const PathBuf& a, const PathBuf& b) { return a.as_path() == b.as_path(); }
  friend ::std::strong_ordering operator<=>(const PathBuf& a, const PathBuf& b) {
    return a.as_path() <=> b.as_path();
  }

 private:
  OsString inner_;
};

// The absolute form of `p` without resolving anything: a relative path is joined to the
// current directory (whose error is returned), "." components go, ".." stay, a leading
// exactly-two-slash root is kept, a trailing separator is kept.
QUON_EXPORT io::Result<PathBuf> absolute(Path p);

// Display / Debug functions, for format records and Debug builders.
QUON_EXPORT core::fmt::Result display_path(const void* p /* Path* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_path(const void* p /* Path* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result display_display(const void* d /* Display* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result display_path_buf(const void* p /* PathBuf* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_path_buf(const void* p /* PathBuf* */, core::fmt::Formatter* f);
// "RootDir", "CurDir", "ParentDir", `Normal("name")`.
QUON_EXPORT core::fmt::Result debug_component(const void* c /* Component* */, core::fmt::Formatter* f);
// "prefix not found" / `StripPrefixError(())`.
QUON_EXPORT core::fmt::Result display_strip_prefix_error(const void* e, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_strip_prefix_error(const void* e, core::fmt::Formatter* f);
// "parent reference `..` points outside of base directory" / "NormalizeError".
QUON_EXPORT core::fmt::Result display_normalize_error(const void* e, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_normalize_error(const void* e, core::fmt::Formatter* f);

}  // namespace quon::std::path

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Display, quon::std::path::Path, &quon::std::path::display_path)
QUON_FORMAT_TRAIT(Debug, quon::std::path::Path, &quon::std::path::debug_path)
QUON_FORMAT_TRAIT(Display, quon::std::path::PathBuf, &quon::std::path::display_path_buf)
QUON_FORMAT_TRAIT(Debug, quon::std::path::PathBuf, &quon::std::path::debug_path_buf)
QUON_FORMAT_TRAIT(Display, quon::std::path::Display, &quon::std::path::display_display)
