#include "std/fs.h"

#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "core/num/error.h"
#include "std/io/error/const_error.h"
#include "std/io/read.h"
#include "std/io/write.h"
#include "std/sys/kernel_copy/linux.h"
#include "std/sys/fs/unix/remove_dir_impl.h"

namespace quon::std::fs {

using alloc::vec::Vec;
using core::fmt::Formatter;
using io::Error;
namespace const_error = io::error::const_error;

namespace {

template <class T>
io::Result<Metadata> to_metadata(io::Result<T> r) {
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(Metadata(r.value()));
}

io::Result<time::SystemTime> to_system_time(io::Result<sysfs::Timespec> t) {
  if (t.is_err()) return Err(static_cast<Error&&>(t.err()));
  return Ok(time::SystemTime{t.value()});
}

PathBuf path_buf_of(Slice<const u8> bytes) {
  Vec<u8> v = Vec<u8>::with_capacity(bytes.len);
  v.extend_from_slice(bytes);
  return PathBuf(static_cast<Vec<u8>&&>(v));
}

}  // namespace

// ---- metadata ----

io::Result<time::SystemTime> Metadata::modified() const { return to_system_time(inner_.modified()); }
io::Result<time::SystemTime> Metadata::accessed() const { return to_system_time(inner_.accessed()); }
io::Result<time::SystemTime> Metadata::created() const { return to_system_time(inner_.created()); }

// The raw times: the 64-bit seconds of a `statx` answer where it has them, else the
// record's 32-bit seconds sign-extended.
i64 Metadata::atime() const {
  if (inner_.from_statx && (inner_.statx.stx_mask & sysfs::STATX_ATIME_)) return inner_.statx.stx_atime.tv_sec;
  return i64(inner_.stat.atime_sec);
}
i64 Metadata::atime_nsec() const { return i64(inner_.stat.atime_nsec); }
i64 Metadata::mtime() const {
  if (inner_.from_statx && (inner_.statx.stx_mask & sysfs::STATX_MTIME_)) return inner_.statx.stx_mtime.tv_sec;
  return i64(inner_.stat.mtime_sec);
}
i64 Metadata::mtime_nsec() const { return i64(inner_.stat.mtime_nsec); }
i64 Metadata::ctime() const {
  if (inner_.from_statx) return inner_.statx.stx_ctime.tv_sec;
  return i64(inner_.stat.ctime_sec);
}
i64 Metadata::ctime_nsec() const { return i64(inner_.stat.ctime_nsec); }

io::Result<Metadata> metadata(Path path) { return to_metadata(sysfs::stat(path.as_bytes())); }
io::Result<Metadata> symlink_metadata(Path path) { return to_metadata(sysfs::lstat(path.as_bytes())); }

io::Result<Unit> set_permissions(Path path, Permissions perm) {
  return sysfs::set_perm(path.as_bytes(), perm.as_inner());
}

io::Result<Unit> set_permissions_nofollow(Path path, Permissions perm) {
  // A descriptor opened only as a path cannot change modes, so the object itself is opened
  // for reading: without following a final link, and without blocking on a FIFO that has
  // no writer. (A file its owner may not read cannot be opened this way; the plain
  // `set_permissions` serves there.)
  sysfs::OpenOptions o;
  o.read = true;
  o.custom_flags = sysfs::O_NOFOLLOW_ | sysfs::O_NONBLOCK_;
  auto f = sysfs::File::open(path.as_bytes(), o);
  if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
  return f.value().set_permissions(perm.as_inner());
}

io::Result<Unit> set_times(Path path, FileTimes times) {
  return sysfs::set_times(path.as_bytes(), times.as_inner(), true);
}
io::Result<Unit> set_times_nofollow(Path path, FileTimes times) {
  return sysfs::set_times(path.as_bytes(), times.as_inner(), false);
}

bool path_is_file(Path path) {
  auto m = metadata(path);
  return m.is_ok() && m.value().is_file();
}
bool path_is_dir(Path path) {
  auto m = metadata(path);
  return m.is_ok() && m.value().is_dir();
}
bool path_is_symlink(Path path) {
  auto m = symlink_metadata(path);
  return m.is_ok() && m.value().is_symlink();
}

io::Result<bool> exists(Path path) {
  auto m = sysfs::stat(path.as_bytes());
  if (m.is_ok()) return Ok(true);
  if (m.err().kind() == io::ErrorKind::NotFound) return Ok(false);
  return Err(static_cast<Error&&>(m.err()));
}

// ---- opening ----

io::Result<File> OpenOptions::open(Path path) const {
  // A combination that cannot be opened is refused before any call, as an error whose
  // payload is the text.
  if (auto flags = inner_.open_flags(); flags.is_err()) {
    const io::SimpleMessage* m = flags.err().simple_message();
    if (m != nullptr) return Err(Error::new_(m->kind, m->message));
    return Err(static_cast<Error&&>(flags.err()));
  }
  auto f = sysfs::File::open(path.as_bytes(), inner_);
  if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
  return Ok(File::from_inner(static_cast<sysfs::File&&>(f.value())));
}

io::Result<File> File::open(Path path) { return OpenOptions::new_().read(true).open(path); }
io::Result<File> File::create(Path path) {
  return OpenOptions::new_().write(true).create(true).truncate(true).open(path);
}
io::Result<File> File::create_new(Path path) {
  return OpenOptions::new_().read(true).write(true).create_new(true).open(path);
}

// ---- file operations ----

namespace {

// What is left to read, from the size and the position; none when either is unknown.
Option<usize> buffer_capacity_required(const sysfs::File& f) {
  auto a = f.file_attr();
  if (a.is_err()) return None;
  auto pos = f.tell();
  if (pos.is_err()) return None;
  u64 size = a.value().size();
  u64 left = size > pos.value() ? size - pos.value() : 0;
  return usize(left > 0xffffffffu ? 0xffffffffu : left);
}

}  // namespace

io::Result<usize> File::read_to_end(Vec<u8>& buf) const {
  Option<usize> hint = buffer_capacity_required(inner_);
  if (hint.is_some() && buf.try_reserve(*hint).is_err()) return Err(Error::from(io::ErrorKind::OutOfMemory));
  File& self = const_cast<File&>(*this);
  return io::read::default_read_to_end(self, buf, hint);
}

io::Result<usize> File::read_to_string(alloc::string::String& buf) const {
  Option<usize> hint = buffer_capacity_required(inner_);
  File& self = const_cast<File&>(*this);
  return io::read::default_read_to_string(self, buf, hint);
}

io::Result<u64> File::stream_len() const {
  auto a = inner_.file_attr();
  if (a.is_err()) return Err(static_cast<Error&&>(a.err()));
  u64 size = a.value().size();
  if (size != 0) return Ok(size);
  return inner_.size_by_seeking();
}

namespace {

// The integer-conversion error as the payload of an `InvalidInput` error.
core::any::TypeId type_id_try_from_int(const void*) { return core::any::type_id_of<core::num::TryFromIntError>(); }
io::error::ErrorRef no_source(const void*) { return io::error::ErrorRef{nullptr, nullptr}; }
constexpr io::error::ErrorVTable TRY_FROM_INT_ERROR_VTABLE{
    core::dynamic::header_of<core::num::TryFromIntError>(),
    &core::num::error::display_try_from_int_error,
    &core::num::error::debug_try_from_int_error,
    &type_id_try_from_int,
    &no_source,
};

[[gnu::cold]] Error size_out_of_range() {
  return Error::_new(io::ErrorKind::InvalidInput,
                     io::error::ErrorBox::make(core::num::TryFromIntError{}, &TRY_FROM_INT_ERROR_VTABLE));
}

}  // namespace

io::Result<Unit> File::set_len(u64 size) const {
  if (size > u64(0x7fffffffffffffffull)) return Err(size_out_of_range());
  return inner_.truncate(size);
}

io::Result<File> File::try_clone() const {
  auto d = inner_.duplicate();
  if (d.is_err()) return Err(static_cast<Error&&>(d.err()));
  return Ok(File(static_cast<sysfs::File&&>(d.value())));
}

io::Result<Metadata> File::metadata() const { return to_metadata(inner_.file_attr()); }

namespace {
core::result::Result<Unit, TryLockError> try_lock_result(io::Result<bool> r) {
  if (r.is_err()) return Err(TryLockError::error(static_cast<Error&&>(r.err())));
  if (!r.value()) return Err(TryLockError::would_block());
  return Ok();
}
}  // namespace

core::result::Result<Unit, TryLockError> File::try_lock() const { return try_lock_result(inner_.try_lock()); }
core::result::Result<Unit, TryLockError> File::try_lock_shared() const {
  return try_lock_result(inner_.try_lock_shared());
}

// ---- whole files ----

io::Result<Vec<u8>> read(Path path) {
  auto f = File::open(path);
  if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
  File& file = f.value();
  Option<usize> hint = None;
  if (auto a = file.as_inner().file_attr(); a.is_ok()) {
    u64 size = a.value().size();
    hint = usize(size > 0xffffffffu ? 0xffffffffu : size);
  }
  Vec<u8> bytes;
  if (hint.is_some()) {
    if (*hint >= 0x80000000u || bytes.try_reserve_exact(*hint).is_err())
      return Err(Error::from(io::ErrorKind::OutOfMemory));
  }
  auto r = io::read::default_read_to_end(file, bytes, hint);
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(static_cast<Vec<u8>&&>(bytes));
}

io::Result<alloc::string::String> read_to_string(Path path) {
  auto f = File::open(path);
  if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
  File& file = f.value();
  Option<usize> hint = None;
  if (auto a = file.as_inner().file_attr(); a.is_ok()) {
    u64 size = a.value().size();
    hint = usize(size > 0xffffffffu ? 0xffffffffu : size);
  }
  alloc::string::String s;
  if (hint.is_some()) {
    if (*hint >= 0x80000000u || s.try_reserve_exact(*hint).is_err())
      return Err(Error::from(io::ErrorKind::OutOfMemory));
  }
  auto r = io::read::default_read_to_string(file, s, hint);
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(static_cast<alloc::string::String&&>(s));
}

io::Result<Unit> write(Path path, Slice<const u8> contents) {
  auto f = File::create(path);
  if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
  return io::write::write_all(f.value(), contents);
}

namespace {

// Reading and writing through a stack buffer, counting from `total`.
io::Result<u64> generic_copy(const File& from, const File& to, u64 total) {
  alignas(16) u8 buf[8192];
  for (;;) {
    auto n = from.read(Slice<u8>{buf, sizeof buf});
    if (n.is_err()) {
      if (n.err().is_interrupted()) continue;
      return Err(static_cast<Error&&>(n.err()));
    }
    if (n.value() == 0) return Ok(total);
    File& out = const_cast<File&>(to);
    auto w = io::write::write_all(out, Slice<const u8>{buf, n.value()});
    if (w.is_err()) return Err(static_cast<Error&&>(w.err()));
    total += n.value();
  }
}

// A kernel copy attempt: the total when it ended, an error, or none to go on with the loop.
Option<io::Result<u64>> settle(sys::kernel_copy::linux::CopyResult r, u64& total) {
  using sys::kernel_copy::linux::CopyResult;
  total += r.written;
  if (r.tag == CopyResult::Ended) return Option<io::Result<u64>>(io::Result<u64>(Ok(total)));
  if (r.tag == CopyResult::Error) return Option<io::Result<u64>>(io::Result<u64>(Err(static_cast<Error&&>(*r.error))));
  return None;
}

constexpr u64 NO_LIMIT = ~u64(0);

}  // namespace

io::Result<u64> copy(Path from, Path to) {
  namespace kc = sys::kernel_copy::linux;
  auto reader = File::open(from);
  if (reader.is_err()) return Err(static_cast<Error&&>(reader.err()));
  auto from_attr = reader.value().as_inner().file_attr();
  if (from_attr.is_err()) return Err(static_cast<Error&&>(from_attr.err()));
  const sysfs::FileAttr& src = from_attr.value();
  if (!src.is_file()) return Err(Error::from_static(&const_error::COPY_SOURCE_NOT_FILE));

  auto writer = OpenOptions::new_().write(true).create(true).truncate(true).mode(src.mode()).open(to);
  if (writer.is_err()) return Err(static_cast<Error&&>(writer.err()));
  auto to_attr = writer.value().as_inner().file_attr();
  if (to_attr.is_err()) return Err(static_cast<Error&&>(to_attr.err()));
  const sysfs::FileAttr& dst = to_attr.value();
  i32 in = reader.value().as_raw_fd(), out = writer.value().as_raw_fd();

  u64 total = 0;
  // A source that reports size 0 may still have content (files the kernel generates on
  // reading): only the loop copies it.
  bool sized = src.size() != 0;
  if (dst.is_file()) {
    auto p = writer.value().as_inner().set_permissions(src.perm());
    if (p.is_err()) return Err(static_cast<Error&&>(p.err()));
    if (sized) {
      if (auto r = settle(kc::copy_regular_files(in, out, NO_LIMIT), total); r.is_some())
        return static_cast<io::Result<u64>&&>(*r);
      if (auto r = settle(kc::sendfile_splice(kc::SpliceMode::Sendfile, in, out, NO_LIMIT), total); r.is_some())
        return static_cast<io::Result<u64>&&>(*r);
    }
  } else if (sized && !dst.is_fifo() && !dst.is_socket()) {
    if (auto r = settle(kc::sendfile_splice(kc::SpliceMode::Sendfile, in, out, NO_LIMIT), total); r.is_some())
      return static_cast<io::Result<u64>&&>(*r);
  }
  return generic_copy(reader.value(), writer.value(), total);
}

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

Option<io::Result<DirEntry>> ReadDir::next() {
  auto e = inner_.next();
  if (e.is_none()) return None;
  if (e->is_err()) return Option<io::Result<DirEntry>>(io::Result<DirEntry>(Err(static_cast<Error&&>(e->err()))));
  return Option<io::Result<DirEntry>>(
      io::Result<DirEntry>(Ok(DirEntry(static_cast<sysfs::dir::DirEntry&&>(e->value())))));
}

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

// ---- Debug and Display ----

namespace {

using core::fmt::debug_ref;

core::fmt::Result debug_system_time_fn(const void* t, Formatter* f) { return time::debug_system_time(t, f); }
core::fmt::Result debug_path_fn(const void* p, Formatter* f) { return path::debug_path(p, f); }

}  // namespace

core::fmt::Result debug_permissions(const void* p, Formatter* f) {
  sysfs::FilePermissions inner = static_cast<const Permissions*>(p)->as_inner();
  return f->debug_tuple_field1_finish(Str::lit("Permissions"), debug_ref<sysfs::debug_file_permissions>(&inner));
}

core::fmt::Result debug_file_type(const void* t, Formatter* f) {
  const FileType& ft = *static_cast<const FileType*>(t);
  bool is_file = ft.is_file(), is_dir = ft.is_dir(), is_symlink = ft.is_symlink();
  core::fmt::DebugStruct s = f->debug_struct(Str::lit("FileType"));
  s.field(Str::lit("is_file"), debug_ref<core::fmt::debug_bool>(&is_file));
  s.field(Str::lit("is_dir"), debug_ref<core::fmt::debug_bool>(&is_dir));
  s.field(Str::lit("is_symlink"), debug_ref<core::fmt::debug_bool>(&is_symlink));
  return s.finish_non_exhaustive();
}

core::fmt::Result debug_metadata(const void* m, Formatter* f) {
  const Metadata& md = *static_cast<const Metadata*>(m);
  FileType ft = md.file_type();
  Permissions perm = md.permissions();
  u64 len = md.len();
  core::fmt::DebugStruct s = f->debug_struct(Str::lit("Metadata"));
  s.field(Str::lit("file_type"), debug_ref<debug_file_type>(&ft));
  s.field(Str::lit("permissions"), debug_ref<debug_permissions>(&perm));
  s.field(Str::lit("len"), debug_ref<core::fmt::num::debug_u64>(&len));
  auto modified = md.modified(), accessed = md.accessed(), created = md.created();
  if (modified.is_ok()) s.field(Str::lit("modified"), debug_ref<debug_system_time_fn>(&modified.value()));
  if (accessed.is_ok()) s.field(Str::lit("accessed"), debug_ref<debug_system_time_fn>(&accessed.value()));
  if (created.is_ok()) s.field(Str::lit("created"), debug_ref<debug_system_time_fn>(&created.value()));
  return s.finish_non_exhaustive();
}

core::fmt::Result debug_file(const void* file, Formatter* f) {
  const File& fl = *static_cast<const File*>(file);
  i32 fd = fl.as_raw_fd();
  core::fmt::DebugStruct s = f->debug_struct(Str::lit("File"));
  s.field(Str::lit("fd"), debug_ref<core::fmt::num::debug_i32>(&fd));
  // "/proc/self/fd/" and the number.
  char link[32] = "/proc/self/fd/";
  usize n = 14;
  char digits[12];
  usize d = 0;
  u32 v = u32(fd);
  do digits[d++] = char('0' + v % 10);
  while ((v /= 10) != 0);
  while (d != 0) link[n++] = digits[--d];
  auto target = sysfs::readlink(Slice<const u8>{reinterpret_cast<const u8*>(link), n});
  Path target_path(Slice<const u8>{nullptr, 0});
  if (target.is_ok()) {
    target_path = Path(target.value().as_slice());
    s.field(Str::lit("path"), debug_ref<debug_path_fn>(&target_path));
  }
  Option<i32> mode = sysfs::access_mode_of(fd);
  bool readable = false, writable = false;
  bool known = mode.is_some() && *mode != 3;
  if (known) {
    readable = *mode != 1;
    writable = *mode != 0;
    s.field(Str::lit("read"), debug_ref<core::fmt::debug_bool>(&readable));
    s.field(Str::lit("write"), debug_ref<core::fmt::debug_bool>(&writable));
  }
  return s.finish();
}

core::fmt::Result debug_open_options(const void* o, Formatter* f) {
  const sysfs::OpenOptions& op = static_cast<const OpenOptions*>(o)->as_inner();
  core::fmt::DebugStruct s = f->debug_struct(Str::lit("OpenOptions"));
  s.field(Str::lit("read"), debug_ref<core::fmt::debug_bool>(&op.read));
  s.field(Str::lit("write"), debug_ref<core::fmt::debug_bool>(&op.write));
  s.field(Str::lit("append"), debug_ref<core::fmt::debug_bool>(&op.append));
  s.field(Str::lit("truncate"), debug_ref<core::fmt::debug_bool>(&op.truncate));
  s.field(Str::lit("create"), debug_ref<core::fmt::debug_bool>(&op.create));
  s.field(Str::lit("create_new"), debug_ref<core::fmt::debug_bool>(&op.create_new));
  s.field(Str::lit("custom_flags"), debug_ref<core::fmt::num::debug_i32>(&op.custom_flags));
  s.field(Str::lit("mode"), debug_ref<core::fmt::num::debug_u32>(&op.mode));
  return s.finish();
}

core::fmt::Result debug_read_dir(const void* r, Formatter* f) {
  Path root = static_cast<const ReadDir*>(r)->root();
  return path::debug_path(&root, f);
}

core::fmt::Result debug_dir_entry(const void* e, Formatter* f) {
  PathBuf p = static_cast<const DirEntry*>(e)->path();
  Path view = p.as_path();
  return f->debug_tuple_field1_finish(Str::lit("DirEntry"), debug_ref<debug_path_fn>(&view));
}

core::fmt::Result debug_dir_builder(const void* b, Formatter* f) {
  u32 mode = static_cast<const DirBuilder*>(b)->get_mode();
  return f->debug_struct_field1_finish(Str::lit("DirBuilder"), Str::lit("mode"),
                                       debug_ref<core::fmt::num::debug_u32>(&mode));
}

core::fmt::Result display_try_lock_error(const void* e, Formatter* f) {
  const TryLockError& t = *static_cast<const TryLockError*>(e);
  if (t.kind() == TryLockError::Kind::WouldBlock)
    return f->write_str(Str::lit("lock acquisition failed because the operation would block"));
  return f->write_str(Str::lit("lock acquisition failed due to I/O error"));
}

core::fmt::Result debug_try_lock_error(const void* e, Formatter* f) {
  const TryLockError& t = *static_cast<const TryLockError*>(e);
  if (t.kind() == TryLockError::Kind::WouldBlock) return core::fmt::write_str_debug(Str::lit("WouldBlock"), f);
  return io::error::debug_error(&t.io_error(), f);
}

}  // namespace quon::std::fs
