// Files, their metadata, directories and whole trees: `OpenOptions` and `File`, `Metadata`
// with `FileType` and `Permissions`, `FileTimes`, the whole-file functions (`read`,
// `read_to_string`, `write`, `copy`), directory listing (`read_dir`, `ReadDir`,
// `DirEntry`), creation (`DirBuilder`, `create_dir`, `create_dir_all`), removal
// (`remove_file`, `remove_dir`, `remove_dir_all`), renaming, links, `canonicalize` and the
// existence tests.
//
// Every operation reports failures as `io::Error` values: an invalid option combination is
// refused before any system call, every OS failure is the `Os` error of its errno. A
// `File` owns its descriptor (close-on-exec, closed when the `File` goes). Offsets and
// sizes are 64-bit and times 64-bit seconds, so large files and times past 2038 work.
// `remove_dir_all` never follows a symbolic link out of the tree it removes.
//
//   io::Result<File> f = OpenOptions::new_().write(true).create(true).open(Path::new_("out"_s));
//   io::Result<Vec<u8>> bytes = fs::read(Path::new_("in"_s));
//   io::Result<Unit> gone = fs::remove_dir_all(Path::new_("build"_s));
#pragma once

#include "core/fmt/traits.h"

#include "alloc/string.h"
#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/ffi/os_str.h"
#include "std/io/error.h"
#include "std/io/seek.h"
#include "std/path.h"
#include "std/sys/fs/unix.h"
#include "std/sys/fs/unix/dir.h"
#include "std/time.h"

namespace quon::std::fs {

using path::Path;
using path::PathBuf;
namespace sysfs = sys::fs::unix;

class QUON_EXPORT Permissions {
 public:
  explicit Permissions(sysfs::FilePermissions p) : inner_(p) {}
  static Permissions from_mode(u32 mode) { return Permissions(sysfs::FilePermissions{mode}); }
  // True when none of the three write bits is set.
  bool readonly() const { return inner_.readonly(); }
  // true clears all three write bits, false sets all three.
  void set_readonly(bool readonly) { inner_.set_readonly(readonly); }
  u32 mode() const { return inner_.mode; }
  void set_mode(u32 mode) { inner_.mode = mode; }
  sysfs::FilePermissions as_inner() const { return inner_; }
  bool operator==(const Permissions&) const = default;

 private:
  sysfs::FilePermissions inner_;
};

class QUON_EXPORT FileType {
 public:
  explicit FileType(sysfs::FileType t) : inner_(t) {}
  bool is_file() const { return inner_.is_file(); }
  bool is_dir() const { return inner_.is_dir(); }
  bool is_symlink() const { return inner_.is_symlink(); }
  bool is_block_device() const { return inner_.is_block_device(); }
  bool is_char_device() const { return inner_.is_char_device(); }
  bool is_fifo() const { return inner_.is_fifo(); }
  bool is_socket() const { return inner_.is_socket(); }
  sysfs::FileType as_inner() const { return inner_; }
  bool operator==(const FileType&) const = default;

 private:
  sysfs::FileType inner_;
};

class QUON_EXPORT Metadata {
 public:
  explicit Metadata(const sysfs::FileAttr& a) : inner_(a) {}
  FileType file_type() const { return FileType(inner_.file_type()); }
  bool is_file() const { return inner_.file_type().is_file(); }
  bool is_dir() const { return inner_.file_type().is_dir(); }
  bool is_symlink() const { return inner_.file_type().is_symlink(); }
  u64 len() const { return inner_.size(); }
  Permissions permissions() const { return Permissions(inner_.perm()); }
  io::Result<time::SystemTime> modified() const;
  io::Result<time::SystemTime> accessed() const;
  io::Result<time::SystemTime> created() const;

  // The raw fields of the status record.
  u64 dev() const { return inner_.stat.st_dev; }
  u64 ino() const { return inner_.stat.st_ino; }
  u32 mode() const { return inner_.stat.st_mode; }
  u64 nlink() const { return inner_.stat.st_nlink; }
  u32 uid() const { return inner_.stat.st_uid; }
  u32 gid() const { return inner_.stat.st_gid; }
  u64 rdev() const { return inner_.stat.st_rdev; }
  u64 size() const { return inner_.size(); }
  i64 atime() const;
  i64 atime_nsec() const;
  i64 mtime() const;
  i64 mtime_nsec() const;
  i64 ctime() const;
  i64 ctime_nsec() const;
  u64 blksize() const { return u64(inner_.stat.st_blksize); }
  u64 blocks() const { return u64(inner_.stat.st_blocks); }
  const sysfs::FileAttr& as_inner() const { return inner_; }
  sysfs::FileAttr* as_inner_mut() { return &inner_; }

 private:
  sysfs::FileAttr inner_;
};

class FileTimes {
 public:
  FileTimes() = default;
  FileTimes& set_accessed(time::SystemTime t) {
    inner_.accessed = t.t;
    return *this;
  }
  FileTimes& set_modified(time::SystemTime t) {
    inner_.modified = t.t;
    return *this;
  }
  const sysfs::FileTimes& as_inner() const { return inner_; }

 private:
  sysfs::FileTimes inner_;
};

// Why a non-blocking lock was not taken.
class TryLockError {
 public:
  enum class Kind : u8 { Error, WouldBlock };
  static TryLockError would_block() { return TryLockError(Kind::WouldBlock, None); }
  static TryLockError error(io::Error e) {
    return TryLockError(Kind::Error, Option<io::Error>(static_cast<io::Error&&>(e)));
  }
  Kind kind() const { return kind_; }
  // The I/O error of `Kind::Error`.
  const io::Error& io_error() const { return *error_; }

 private:
  TryLockError(Kind k, Option<io::Error> e) : kind_(k), error_(static_cast<Option<io::Error>&&>(e)) {}
  Kind kind_;
  Option<io::Error> error_;
};

class File;

class QUON_EXPORT OpenOptions {
 public:
  static OpenOptions new_() { return OpenOptions(); }
  OpenOptions& read(bool v) { return set(inner_.read, v); }
  OpenOptions& write(bool v) { return set(inner_.write, v); }
  OpenOptions& append(bool v) { return set(inner_.append, v); }
  OpenOptions& truncate(bool v) { return set(inner_.truncate, v); }
  OpenOptions& create(bool v) { return set(inner_.create, v); }
  OpenOptions& create_new(bool v) { return set(inner_.create_new, v); }
  // Permission bits of a newly created file (reduced by the umask); 0o666 by default.
  OpenOptions& mode(u32 m) {
    inner_.mode = m;
    return *this;
  }
  // Extra open flags; the access-mode bits of them are ignored.
  OpenOptions& custom_flags(i32 flags) {
    inner_.custom_flags = flags;
    return *this;
  }
  io::Result<File> open(Path path) const;
  const sysfs::OpenOptions& as_inner() const { return inner_; }

 private:
  OpenOptions& set(bool& field, bool v) {
    field = v;
    return *this;
  }
  sysfs::OpenOptions inner_;
};

class QUON_EXPORT File {
 public:
  static io::Result<File> open(Path path);
  static io::Result<File> create(Path path);
  static io::Result<File> create_new(Path path);
  static OpenOptions options() { return OpenOptions::new_(); }
  static File from_inner(sysfs::File f) { return File(static_cast<sysfs::File&&>(f)); }

  // The reader and writer operations (the provided ones of std/io apply).
  io::Result<usize> read(Slice<u8> buf) const { return inner_.as_inner().read(buf); }
  io::Result<usize> read_vectored(Slice<sys::fd::unix::IoSliceMut> bufs) const {
    return inner_.as_inner().read_vectored(bufs);
  }
  io::Result<usize> write(Slice<const u8> buf) const { return inner_.as_inner().write(buf); }
  io::Result<usize> write_vectored(Slice<sys::fd::unix::IoSlice> bufs) const {
    return inner_.as_inner().write_vectored(bufs);
  }
  static constexpr bool is_write_vectored() { return true; }
  static constexpr bool is_read_vectored() { return true; }
  io::Result<Unit> flush() const { return Ok(); }
  io::Result<usize> read_at(Slice<u8> buf, u64 offset) const { return inner_.as_inner().read_at(buf, offset); }
  io::Result<usize> write_at(Slice<const u8> buf, u64 offset) const {
    return inner_.as_inner().write_at(buf, offset);
  }
  // Reads to the end, reserving what the size says is left first.
  io::Result<usize> read_to_end(alloc::vec::Vec<u8>& buf) const;
  io::Result<usize> read_to_string(alloc::string::String& buf) const;

  io::Result<u64> seek(io::seek::SeekFrom pos) const { return inner_.seek(pos); }
  io::Result<u64> stream_position() const { return inner_.tell(); }
  io::Result<u64> stream_len() const;

  io::Result<Unit> set_len(u64 size) const;
  io::Result<Unit> sync_all() const { return inner_.fsync(); }
  io::Result<Unit> sync_data() const { return inner_.datasync(); }
  io::Result<Unit> set_permissions(Permissions perm) const { return inner_.set_permissions(perm.as_inner()); }
  io::Result<Unit> set_times(FileTimes times) const { return inner_.set_times(times.as_inner()); }
  io::Result<Unit> set_modified(time::SystemTime t) const { return set_times(FileTimes().set_modified(t)); }
  io::Result<File> try_clone() const;
  io::Result<Metadata> metadata() const;

  io::Result<Unit> lock() const { return inner_.lock(); }
  io::Result<Unit> lock_shared() const { return inner_.lock_shared(); }
  io::Result<Unit> unlock() const { return inner_.unlock(); }
  core::result::Result<Unit, TryLockError> try_lock() const;
  core::result::Result<Unit, TryLockError> try_lock_shared() const;

  i32 as_raw_fd() const { return inner_.as_raw_fd(); }
  const sysfs::File& as_inner() const { return inner_; }

 private:
  explicit File(sysfs::File f) : inner_(static_cast<sysfs::File&&>(f)) {}
  sysfs::File inner_;
};

// Status of a path (links followed) and of the path itself (links not followed).
QUON_EXPORT io::Result<Metadata> metadata(Path path);
QUON_EXPORT io::Result<Metadata> symlink_metadata(Path path);
QUON_EXPORT io::Result<Unit> set_permissions(Path path, Permissions perm);
// Changes the permissions of the path itself: a final symbolic link is not followed (and
// the call fails with ELOOP's error on one).
QUON_EXPORT io::Result<Unit> set_permissions_nofollow(Path path, Permissions perm);
QUON_EXPORT io::Result<Unit> set_times(Path path, FileTimes times);
QUON_EXPORT io::Result<Unit> set_times_nofollow(Path path, FileTimes times);

QUON_EXPORT io::Result<alloc::vec::Vec<u8>> read(Path path);
QUON_EXPORT io::Result<alloc::string::String> read_to_string(Path path);
QUON_EXPORT io::Result<Unit> write(Path path, Slice<const u8> contents);
// Copies the contents and permission bits of `from` over `to`; the number of bytes.
QUON_EXPORT io::Result<u64> copy(Path from, Path to);

// ---- directories ----

class QUON_EXPORT DirEntry {
 public:
  explicit DirEntry(sysfs::dir::DirEntry e) : inner_(static_cast<sysfs::dir::DirEntry&&>(e)) {}
  DirEntry(DirEntry&&) = default;
  // Out of line: the last holder of the directory stream closes it inside the library.
  ~DirEntry();
  // The directory given to `read_dir` joined with the name.
  PathBuf path() const;
  ffi::os_str::OsString file_name() const;
  ffi::os_str::OsStr file_name_ref() const { return ffi::os_str::OsStr::from_bytes(inner_.name_bytes()); }
  u64 ino() const { return inner_.ino(); }
  // The entry itself, links not followed.
  io::Result<Metadata> metadata() const;
  io::Result<FileType> file_type() const;
  const sysfs::dir::DirEntry& as_inner() const { return inner_; }

 private:
  sysfs::dir::DirEntry inner_;
};

class QUON_EXPORT ReadDir {
 public:
  explicit ReadDir(sysfs::dir::ReadDir r) : inner_(static_cast<sysfs::dir::ReadDir&&>(r)) {}
  ReadDir(ReadDir&&) = default;
  ~ReadDir();
  Option<io::Result<DirEntry>> next();
  Path root() const { return Path(inner_.root().as_slice()); }

 private:
  sysfs::dir::ReadDir inner_;
};

class QUON_EXPORT DirBuilder {
 public:
  static DirBuilder new_() { return DirBuilder(); }
  DirBuilder& recursive(bool r) {
    recursive_ = r;
    return *this;
  }
  DirBuilder& mode(u32 m) {
    mode_ = m;
    return *this;
  }
  u32 get_mode() const { return mode_; }
  io::Result<Unit> create(Path path) const;

 private:
  io::Result<Unit> create_dir_all(Path path) const;
  u32 mode_ = 0777;
  bool recursive_ = false;
};

QUON_EXPORT io::Result<ReadDir> read_dir(Path path);
QUON_EXPORT io::Result<Unit> create_dir(Path path);
QUON_EXPORT io::Result<Unit> create_dir_all(Path path);
QUON_EXPORT io::Result<Unit> remove_file(Path path);
QUON_EXPORT io::Result<Unit> remove_dir(Path path);
QUON_EXPORT io::Result<Unit> remove_dir_all(Path path);
QUON_EXPORT io::Result<Unit> rename(Path from, Path to);
QUON_EXPORT io::Result<Unit> hard_link(Path original, Path link);
QUON_EXPORT io::Result<PathBuf> read_link(Path path);
QUON_EXPORT io::Result<PathBuf> canonicalize(Path path);
// True when the path's metadata can be read, false when it is not found; other errors
// are returned.
QUON_EXPORT io::Result<bool> exists(Path path);

// The path queries that read the file system (false on any error): the bodies behind
// `Path::is_file`, `Path::is_dir`, `Path::is_symlink`; `try_exists` is `exists`.
QUON_EXPORT bool path_is_file(Path path);
QUON_EXPORT bool path_is_dir(Path path);
QUON_EXPORT bool path_is_symlink(Path path);
inline io::Result<bool> path_try_exists(Path path) { return exists(path); }

// ---- Debug and Display ----

QUON_EXPORT core::fmt::Result debug_permissions(const void* p /* Permissions* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_file_type(const void* t /* FileType* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_metadata(const void* m /* Metadata* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_file(const void* file /* File* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_open_options(const void* o /* OpenOptions* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_read_dir(const void* r /* ReadDir* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_dir_entry(const void* e /* DirEntry* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_dir_builder(const void* b /* DirBuilder* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result display_try_lock_error(const void* e /* TryLockError* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_try_lock_error(const void* e /* TryLockError* */, core::fmt::Formatter* f);

}  // namespace quon::std::fs

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::std::fs::Permissions, &quon::std::fs::debug_permissions)
QUON_FORMAT_TRAIT(Debug, quon::std::fs::FileType, &quon::std::fs::debug_file_type)
QUON_FORMAT_TRAIT(Debug, quon::std::fs::Metadata, &quon::std::fs::debug_metadata)
QUON_FORMAT_TRAIT(Debug, quon::std::fs::File, &quon::std::fs::debug_file)
QUON_FORMAT_TRAIT(Debug, quon::std::fs::OpenOptions, &quon::std::fs::debug_open_options)
QUON_FORMAT_TRAIT(Debug, quon::std::fs::ReadDir, &quon::std::fs::debug_read_dir)
QUON_FORMAT_TRAIT(Debug, quon::std::fs::DirEntry, &quon::std::fs::debug_dir_entry)
QUON_FORMAT_TRAIT(Debug, quon::std::fs::DirBuilder, &quon::std::fs::debug_dir_builder)
QUON_FORMAT_TRAIT(Display, quon::std::fs::TryLockError, &quon::std::fs::display_try_lock_error)
QUON_FORMAT_TRAIT(Debug, quon::std::fs::TryLockError, &quon::std::fs::debug_try_lock_error)
