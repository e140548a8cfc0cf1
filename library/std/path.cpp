/*
 * Lexical path handling over raw bytes: paths are taken apart, compared, edited and printed here
 * without asking the file system. Queries walk a path's components from the front or the back and
 * return views into the path's own bytes, so a result lasts only as long as those bytes do. The
 * edits work in place on the owned buffer: they find a cut point through the same queries,
 * truncate there and append. The copying variants clone the path first and then run the matching
 * edit on the clone.
 */
#include "std/path.h"

#include "core/fmt/builders.h"
#include "core/fmt/format_args.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "core/slice/memchr.h"

namespace quon::std::path {

namespace {

using Bytes = Slice<const u8>;

constexpr u8 SEP = '/';

// Where a bad extension is reported: the fixed location callers have always seen.
constexpr core::panic::Location EXTENSION_CHECK_AT{Str::lit("library/std/src/path"), 360, 13};

Option<OsStr> some_os(Bytes b) { return OsStr::from_bytes(b); }

bool is_two_dots(Bytes b) { return b.len == 2 && b.ptr[0] == '.' && b.ptr[1] == '.'; }

// The file name split at its last dot: (stem, extension).
struct StemExt {
  Bytes stem;
  Option<OsStr> extension;
};

// "a.tar.gz" has its last dot at 5 and gives stem "a.tar" and extension "gz". "a." gives an
// extension that is present but empty, which callers can tell from none.
StemExt rsplit_file_at_dot(Bytes name) {
  if (is_two_dots(name)) return {name, None};
  Option<usize> dot = core::slice::memchr::memrchr('.', name);
  // A leading dot marks a hidden file, not an extension: ".profile" is all stem.
  if (!dot || *dot == 0) return {name, None};
  return {name.sub(0, *dot), some_os(name.sub(*dot + 1, name.len))};
}

// Walks `prefix` against the front of `iter`; the rest of `iter` when every pair matched.
Option<Components> iter_after(Components iter, Components prefix) {
  for (;;) {
    // Advancing a copy keeps `iter` in front of the component that has no partner in `prefix`.
    // Stepping `iter` itself would lose that component from the returned rest.
    Components probe = iter;
    Option<Component> x = probe.next();
    Option<Component> y = prefix.next();
    if (!y) return iter;
    if (!x || !(*x == *y)) return None;
    iter = probe;
  }
}

// Compares from the back and reports only whether all of `suffix` matched. No rest is wanted, so
// both iterators can be used up directly.
bool iter_after_back(Components iter, Components suffix) {
  for (;;) {
    Option<Component> x = iter.next_back();
    Option<Component> y = suffix.next_back();
    if (!y) return true;
    if (!x || !(*x == *y)) return false;
  }
}

[[noreturn, gnu::cold, gnu::noinline]] void extension_has_separator(Bytes ext) {
  OsStr e = OsStr::from_bytes(ext);
  // The message borrows `e` by address, so `e` must stay alive in this frame until the panic has
  // been raised.
  core::fmt::format_args::Args<"extension cannot contain path separators: {:?}"> m{
      core::fmt::format_args::arg(&e, ffi::os_str::debug_os_str)};
  core::panicking::panic_fmt(m.get(), &EXTENSION_CHECK_AT);
}

void check_extension(Bytes ext) {
  if (core::slice::memchr::memchr(SEP, ext)) extension_has_separator(ext);
}

// A mutator's argument may view the buffer it changes; such bytes are copied first, so
// truncating or growing the buffer cannot pull them away.
class Detached {
 public:
  Detached(const alloc::vec::Vec<u8>& buf, Bytes b) : bytes_(b) {
    const u8* lo = buf.as_ptr();
    // The test covers the whole capacity, not just the length, because a view may point at bytes
    // that a truncate has already cut off but a later append would overwrite.
    if (b.len != 0 && lo != nullptr && b.ptr >= lo && b.ptr < lo + buf.capacity()) {
      copy_ = alloc::vec::Vec<u8>::with_capacity(b.len);
      copy_.extend_from_slice(b);
      // From here the view points into `copy_`, so it is valid only while this object lives.
      bytes_ = copy_.as_slice();
    }
  }
  Bytes get() const { return bytes_; }

 private:
  Bytes bytes_;
  alloc::vec::Vec<u8> copy_;
};

}  // namespace

PathBuf Path::to_path_buf() const { return PathBuf::from(*this); }

// "a/b" gives "a", and a lone "a" gives an empty path, which is still a parent. Only an empty path
// or one that ends at its root or prefix has none.
Option<Path> Path::parent() const {
  Components c = components();
  Option<Component> last = c.next_back();
  if (!last || last->kind == ComponentKind::RootDir || last->kind == ComponentKind::Prefix) return None;
  return c.as_path();
}

Option<OsStr> Path::file_name() const {
  Option<Component> last = components().next_back();
  if (!last || last->kind != ComponentKind::Normal) return None;
  return some_os(last->normal);
}

Option<OsStr> Path::file_stem() const {
  Option<OsStr> name = file_name();
  if (!name) return None;
  return some_os(rsplit_file_at_dot(name->as_bytes()).stem);
}

Option<OsStr> Path::extension() const {
  Option<OsStr> name = file_name();
  if (!name) return None;
  return rsplit_file_at_dot(name->as_bytes()).extension;
}

// Cuts at the first dot after the first byte, where `file_stem` cuts at the last: "a.tar.gz" gives
// "a".
Option<OsStr> Path::file_prefix() const {
  Option<OsStr> name = file_name();
  if (!name) return None;
  Bytes b = name->as_bytes();
  if (is_two_dots(b) || b.len < 2) return name;
  // The search skips byte 0 so that a leading dot stays in the prefix. The index found is
  // therefore one short: in ".ab.c" it is 2, the dot sits at 3, and the cut keeps ".ab".
  Option<usize> dot = core::slice::memchr::memchr('.', b.sub(1, b.len));
  if (!dot) return name;
  return some_os(b.sub(0, *dot + 1));
}

// Whole components are matched, not bytes, so "/foobar" does not start with "/foo".
bool Path::starts_with(Path base) const { return iter_after(components(), base.components()).is_some(); }

bool Path::ends_with(Path child) const { return iter_after_back(components(), child.components()); }

core::result::Result<Path, StripPrefixError> Path::strip_prefix(Path base) const {
  Option<Components> rest = iter_after(components(), base.components());
  if (!rest) return Err(StripPrefixError{});
  return Ok(rest->as_path());
}

PathBuf Path::join(Path p) const {
  PathBuf out = to_path_buf();
  out.push(p);
  return out;
}

PathBuf Path::with_file_name(OsStr name) const {
  PathBuf out = to_path_buf();
  out.set_file_name(name);
  return out;
}

// The result of the edit is dropped: a path without a file name comes back as an unchanged copy.
PathBuf Path::with_extension(OsStr ext) const {
  PathBuf out = to_path_buf();
  out.set_extension(ext);
  return out;
}

PathBuf Path::with_added_extension(OsStr ext) const {
  PathBuf out = to_path_buf();
  out.add_extension(ext);
  return out;
}

bool Path::eq(Path o) const {
  // Equal bytes settle it without parsing; differing bytes may still hold equal components. The
  // length test keeps null pointers of empty paths away from memcmp.
  if (inner_.len == o.inner_.len && (inner_.len == 0 || __builtin_memcmp(inner_.ptr, o.inner_.ptr, inner_.len) == 0))
    return true;
  return components() == o.components();
}

PathBuf PathBuf::from(Path p) {
  alloc::vec::Vec<u8> v = alloc::vec::Vec<u8>::with_capacity(p.len());
  v.extend_from_slice(p.as_bytes());
  return PathBuf(::std::move(v));
}

// A path that begins with a separator replaces the whole buffer. Otherwise one separator is put
// between the two if needed, so pushing an empty path onto "a" gives "a/".
void PathBuf::push(Path p) {
  alloc::vec::Vec<u8>& buf = inner_.as_mut_vec();
  Detached d(buf, p.as_bytes());
  Bytes add = d.get();
  if (add.len != 0 && add.ptr[0] == SEP) {
    buf.truncate(0);
  } else if (buf.len() != 0 && buf.as_ptr()[buf.len() - 1] != SEP) {
    buf.push(SEP);
  }
  buf.extend_from_slice(add);
}

bool PathBuf::pop() {
  Option<Path> parent = as_path().parent();
  if (!parent) return false;
  // The parent is used only for its length, which is read before the buffer changes. This relies
  // on it being a front part of the same bytes.
  inner_.as_mut_vec().truncate(parent->len());
  return true;
}

void PathBuf::set_file_name(OsStr name) {
  Detached d(inner_.as_mut_vec(), name.as_bytes());
  // Without a file name, as in "/" or "a/..", nothing is removed and the new name is appended.
  if (as_path().file_name()) pop();
  push(Path(d.get()));
}

// Returns false, with the buffer untouched, when there is no file name. A separator in `ext`
// panics even then, since that check comes first.
bool PathBuf::set_extension(OsStr ext) {
  check_extension(ext.as_bytes());
  Option<OsStr> stem = as_path().file_stem();
  if (!stem) return false;
  alloc::vec::Vec<u8>& buf = inner_.as_mut_vec();
  Detached d(buf, ext.as_bytes());
  Bytes s = stem->as_bytes();
  // `stem` views this buffer, so its end gives the cut as an offset. For "a/b.txt" the stem starts
  // at 2 with length 1, the cut is 3, and "md" makes "a/b.md". An empty extension stops at "a/b".
  buf.truncate(usize(s.ptr + s.len - buf.as_ptr()));
  if (d.get().len != 0) {
    buf.push('.');
    buf.extend_from_slice(d.get());
  }
  return true;
}

bool PathBuf::add_extension(OsStr ext) {
  check_extension(ext.as_bytes());
  Option<OsStr> name = as_path().file_name();
  if (!name) return false;
  // An empty extension adds no dot and leaves the buffer as it was, trailing separators included.
  if (ext.len() == 0) return true;
  alloc::vec::Vec<u8>& buf = inner_.as_mut_vec();
  Detached d(buf, ext.as_bytes());
  Bytes n = name->as_bytes();
  // Cutting at the end of the name drops any trailing separators, so that "a/b.txt/" with "gz"
  // becomes "a/b.txt.gz".
  buf.truncate(usize(n.ptr + n.len - buf.as_ptr()));
  buf.push('.');
  buf.extend_from_slice(d.get());
  return true;
}

void PathBuf::push_trailing_sep() {
  alloc::vec::Vec<u8>& buf = inner_.as_mut_vec();
  // An empty buffer stays empty, as a lone separator would turn it into the root.
  if (buf.len() != 0 && buf.as_ptr()[buf.len() - 1] != SEP) buf.push(SEP);
}

void PathBuf::pop_trailing_sep() {
  Path p = as_path();
  usize n = p.len();
  if (n == 0 || p.as_bytes().ptr[n - 1] != SEP) return;
  // A root alone ("/", "//") keeps its separators: it has no parent to shorten to.
  if (p.has_root() && !p.parent()) return;
  while (n != 0 && p.as_bytes().ptr[n - 1] == SEP) --n;
  inner_.as_mut_vec().truncate(n);
}

// Resolves `..` by text alone, so a symbolic link before it is not followed. An empty path gives
// an empty result.
core::result::Result<PathBuf, NormalizeError> Path::normalize_lexically() const {
  Components c = components();
  Option<Component> first = c.next();
  PathBuf out;
  if (!first) return Ok(::std::move(out));
  // Length of the leading "/" or "." that `..` may not remove; it stays 0 when the path starts
  // with a name.
  usize root = 0;
  switch (first->kind) {
    case ComponentKind::ParentDir:
    case ComponentKind::Prefix:
      return Err(NormalizeError{});
    case ComponentKind::RootDir:
    case ComponentKind::CurDir:
      out.push(Path::from_os_str(first->as_os_str()));
      root = out.len();
      break;
    case ComponentKind::Normal:
      c = components();  // the loop takes it
      break;
  }
  while (Option<Component> x = c.next()) {
    switch (x->kind) {
      case ComponentKind::CurDir:
        break;
      case ComponentKind::ParentDir:
        // In "/a/../.." the first `..` brings the output back to "/", length 1, which equals
        // `root`, so the second one fails.
        if (out.len() == root) return Err(NormalizeError{});
        out.pop();
        break;
      case ComponentKind::Normal:
        out.push(Path(x->normal));
        break;
      case ComponentKind::RootDir:
      case ComponentKind::Prefix:
        return Err(NormalizeError{});
    }
  }
  return Ok(::std::move(out));
}

core::fmt::Result display_path(const void* p, core::fmt::Formatter* f) {
  OsStr s = static_cast<const Path*>(p)->as_os_str();
  return ffi::os_str::display_os_str(&s, f);
}

core::fmt::Result debug_path(const void* p, core::fmt::Formatter* f) {
  OsStr s = static_cast<const Path*>(p)->as_os_str();
  return ffi::os_str::debug_os_str(&s, f);
}

core::fmt::Result display_display(const void* d, core::fmt::Formatter* f) {
  return display_path(&static_cast<const Display*>(d)->path, f);
}

core::fmt::Result display_path_buf(const void* p, core::fmt::Formatter* f) {
  Path v = static_cast<const PathBuf*>(p)->as_path();
  return display_path(&v, f);
}

core::fmt::Result debug_path_buf(const void* p, core::fmt::Formatter* f) {
  Path v = static_cast<const PathBuf*>(p)->as_path();
  return debug_path(&v, f);
}

// Only a normal component carries text worth showing; the other kinds print as their bare name.
core::fmt::Result debug_component(const void* c, core::fmt::Formatter* f) {
  const Component* comp = static_cast<const Component*>(c);
  switch (comp->kind) {
    case ComponentKind::Prefix:
      return f->write_str("Prefix"_s);
    case ComponentKind::RootDir:
      return f->write_str("RootDir"_s);
    case ComponentKind::CurDir:
      return f->write_str("CurDir"_s);
    case ComponentKind::ParentDir:
      return f->write_str("ParentDir"_s);
    case ComponentKind::Normal:
      break;
  }
  OsStr s = OsStr::from_bytes(comp->normal);
  return f->debug_tuple_field1_finish("Normal"_s, core::fmt::debug_ref<ffi::os_str::debug_os_str>(&s));
}

core::fmt::Result display_strip_prefix_error(const void*, core::fmt::Formatter* f) {
  return f->pad("prefix not found"_s);
}

core::fmt::Result debug_strip_prefix_error(const void*, core::fmt::Formatter* f) {
  // Static, so the field reference handed to the formatter has an object to point at.
  static constexpr Unit UNIT{};
  return f->debug_tuple_field1_finish("StripPrefixError"_s, core::fmt::debug_ref<core::fmt::debug_unit>(&UNIT));
}

core::fmt::Result display_normalize_error(const void*, core::fmt::Formatter* f) {
  return f->pad("parent reference `..` points outside of base directory"_s);
}

core::fmt::Result debug_normalize_error(const void*, core::fmt::Formatter* f) {
  return f->write_str("NormalizeError"_s);
}

}  // namespace quon::std::path
