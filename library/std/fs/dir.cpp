// Directories: listing, creation, removal, renaming, links, canonical paths.
#include "std/fs.h"
#include "std/fs/detail.h"
#include "std/io/error/const_error.h"
#include "std/sys/fs/unix/remove_dir_impl.h"

namespace quon::std::fs {

using alloc::vec::Vec;
using detail::path_buf_of;
using detail::to_metadata;
using io::Error;
namespace const_error = io::error::const_error;

// ---- directories ----

DirEntry::~DirEntry() = default;
ReadDir::~ReadDir() = default;

PathBuf DirEntry::path() const {
  PathBuf p = path_buf_of(inner_.root().as_slice());
  p.push(Path(inner_.name_bytes()));
  return p;
}

ffi::os_str::OsString DirEntry::file_name() const {
  Slice<const u8> n = inner_.name_bytes();
  Vec<u8> v = Vec<u8>::with_capacity(n.len);
  v.extend_from_slice(n);
  return ffi::os_str::OsString(static_cast<Vec<u8>&&>(v));
}

io::Result<Metadata> DirEntry::metadata() const { return to_metadata(inner_.metadata()); }

io::Result<FileType> DirEntry::file_type() const {
  auto t = inner_.file_type();
  if (t.is_err()) return Err(static_cast<Error&&>(t.err()));
  return Ok(FileType(t.value()));
}

Option<io::Result<DirEntry>> ReadDir::next() { return inner_.next_as<DirEntry>(); }

io::Result<ReadDir> read_dir(Path path) {
  auto r = sysfs::dir::ReadDir::open(path.as_bytes());
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(ReadDir(static_cast<sysfs::dir::ReadDir&&>(r.value())));
}

io::Result<Unit> DirBuilder::create(Path path) const {
  if (recursive_) return create_dir_all(path);
  return sysfs::mkdir(path.as_bytes(), mode_);
}

// Creates the missing ancestors first. Walking up is a loop over the path's own prefixes,
// not recursion, so a path of many components needs no deep stack. A directory that
// exists already, or that another process creates meanwhile, is not an error.
io::Result<Unit> DirBuilder::create_dir_all(Path path) const {
  if (path.is_empty()) return Ok();
  // Step up while the parent is missing; `missing` ends as the highest path that mkdir
  // reported NotFound for.
  Path p = path;
  usize missing = 0;
  for (;;) {
    auto r = sysfs::mkdir(p.as_bytes(), mode_);
    if (r.is_ok()) break;
    if (r.err().kind() != io::ErrorKind::NotFound) {
      if (path_is_dir(p)) break;
      return r;
    }
    Option<Path> parent = p.parent();
    if (parent.is_none()) return Err(Error::from_static(&const_error::CREATE_TREE_FAILED));
    ++missing;
    p = *parent;
    if (p.is_empty()) break;
  }
  // Back down: each level's parent now exists.
  while (missing != 0) {
    --missing;
    Path q = path;
    for (usize i = 0; i < missing; ++i) q = *q.parent();
    auto r = sysfs::mkdir(q.as_bytes(), mode_);
    if (r.is_err() && !path_is_dir(q)) return r;
  }
  return Ok();
}

io::Result<Unit> create_dir(Path path) { return DirBuilder::new_().create(path); }
io::Result<Unit> create_dir_all(Path path) { return DirBuilder::new_().recursive(true).create(path); }
io::Result<Unit> remove_file(Path path) { return sysfs::unlink(path.as_bytes()); }
io::Result<Unit> remove_dir(Path path) { return sysfs::rmdir(path.as_bytes()); }
io::Result<Unit> remove_dir_all(Path path) { return sysfs::remove_dir_impl::remove_dir_all(path.as_bytes()); }
io::Result<Unit> rename(Path from, Path to) { return sysfs::rename(from.as_bytes(), to.as_bytes()); }
io::Result<Unit> hard_link(Path original, Path link) { return sysfs::link(original.as_bytes(), link.as_bytes()); }

io::Result<PathBuf> read_link(Path path) {
  auto r = sysfs::readlink(path.as_bytes());
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(PathBuf(static_cast<Vec<u8>&&>(r.value())));
}

io::Result<PathBuf> canonicalize(Path path) {
  auto r = sysfs::canonicalize(path.as_bytes());
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(PathBuf(static_cast<Vec<u8>&&>(r.value())));
}

}  // namespace quon::std::fs
