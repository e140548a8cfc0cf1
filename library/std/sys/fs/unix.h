// Files and their metadata on Linux: opening (`OpenOptions`, `File`), status queries
// (`FileAttr` through `statx` where the kernel has it, the `stat64` family otherwise),
// permissions, times, and the one-call path operations (mkdir, unlink, rename, links,
// readlink, realpath, chmod, chown). Paths arrive as bytes and go to the kernel through
// the small C-string conversion; every failure is the thread's errno as an `io::Error`.
//
// Invariants: every descriptor opened here is close-on-exec; offsets and sizes are 64-bit
// (`open64`, `lseek64`, `ftruncate64`, the `stat64` records), so files above 2 GiB work;
// times are 64-bit seconds (`statx`, the 64-bit-time entries of newer C libraries), with
// the 32-bit records only as the fallback, whose limits are reported, never truncated.
// Whether `statx` works is learnt once per process (`STATX_STATE`).
//
//   OpenOptions o;  o.read = true;
//   io::Result<File> f = File::open(path_bytes, o);
//   io::Result<FileAttr> a = f.value().file_attr();   // a.value().size()
#pragma once

#include <atomic>

#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/fd/unix.h"
#include "std/sys/pal/unix/time.h"

namespace quon::std::sys::fs::unix {

using Bytes = Slice<const u8>;
using pal::unix::time::Timespec;

// Open flags the layers above pass as extra flags.
inline constexpr i32 O_NOFOLLOW_ = 0400000;
inline constexpr i32 O_NONBLOCK_ = 04000;

// The type bits of a mode word.
inline constexpr u32 S_IFMT_ = 0170000;
inline constexpr u32 S_IFREG_ = 0100000;
inline constexpr u32 S_IFDIR_ = 0040000;
inline constexpr u32 S_IFLNK_ = 0120000;
inline constexpr u32 S_IFIFO_ = 0010000;
inline constexpr u32 S_IFCHR_ = 0020000;
inline constexpr u32 S_IFBLK_ = 0060000;
inline constexpr u32 S_IFSOCK_ = 0140000;

// The kernel's (and the C library's) 96-byte `stat64` record on this platform.
struct Stat64 {
  u64 st_dev;
  u32 pad1;
  u32 st_ino32;
  u32 st_mode;
  u32 st_nlink;
  u32 st_uid;
  u32 st_gid;
  u64 st_rdev;
  u32 pad2;
  i64 st_size;
  i32 st_blksize;
  i64 st_blocks;
  i32 atime_sec;
  u32 atime_nsec;
  i32 mtime_sec;
  u32 mtime_nsec;
  i32 ctime_sec;
  u32 ctime_nsec;
  u64 st_ino;
};
static_assert(sizeof(Stat64) == 96);

struct StatxTimestamp {
  i64 tv_sec;
  u32 tv_nsec;
};

// The fields only a `statx` answer has.
struct StatxExtra {
  u32 stx_mask;
  StatxTimestamp stx_btime;
  StatxTimestamp stx_atime;
  StatxTimestamp stx_mtime;
  StatxTimestamp stx_ctime;
};

inline constexpr u32 STATX_ATIME_ = 0x20;
inline constexpr u32 STATX_MTIME_ = 0x40;
inline constexpr u32 STATX_BTIME_ = 0x800;
inline constexpr u32 STATX_ALL_BASIC_AND_BTIME = 0xfff;

struct FileType {
  u32 mode;  // the type bits only
  bool is(u32 bits) const { return mode == bits; }
  bool is_file() const { return is(S_IFREG_); }
  bool is_dir() const { return is(S_IFDIR_); }
  bool is_symlink() const { return is(S_IFLNK_); }
  bool is_fifo() const { return is(S_IFIFO_); }
  bool is_char_device() const { return is(S_IFCHR_); }
  bool is_block_device() const { return is(S_IFBLK_); }
  bool is_socket() const { return is(S_IFSOCK_); }
  bool operator==(const FileType&) const = default;
};

struct FilePermissions {
  u32 mode;  // the full mode word
  bool readonly() const { return (mode & 0222) == 0; }
  void set_readonly(bool readonly) {
    if (readonly) mode &= ~u32(0222);
    else mode |= 0222;
  }
  bool operator==(const FilePermissions&) const = default;
};

// What a status query returns: the `stat64` record, plus the `statx` extras when the
// answer came from `statx` (the record is then filled from it field by field).
struct FileAttr {
  Stat64 stat;
  bool from_statx;
  StatxExtra statx;

  u64 size() const { return u64(stat.st_size); }
  u32 mode() const { return stat.st_mode; }
  FilePermissions perm() const { return FilePermissions{stat.st_mode}; }
  FileType file_type() const { return FileType{stat.st_mode & S_IFMT_}; }
  bool is_file() const { return file_type().is_file(); }
  bool is_fifo() const { return file_type().is_fifo(); }
  bool is_socket() const { return file_type().is_socket(); }
  bool is_block_device() const { return file_type().is_block_device(); }

  std::io::Result<Timespec> modified() const;
  std::io::Result<Timespec> accessed() const;
  std::io::Result<Timespec> created() const;
};

// Optional access and modification times for `set_times`.
struct FileTimes {
  Option<Timespec> accessed;
  Option<Timespec> modified;
};

// 0 not yet known, 1 present, 2 unavailable.
inline constexpr u8 STATX_UNKNOWN = 0;
inline constexpr u8 STATX_PRESENT = 1;
inline constexpr u8 STATX_UNAVAILABLE = 2;
extern constinit ::std::atomic<u8> STATX_STATE;

// `statx` of (dirfd, path, flags) with every basic field and the creation time; none when
// the kernel (or C library) has no working `statx` and the caller must use the `stat64`
// family.
Option<std::io::Result<FileAttr>> try_statx(i32 dirfd, const char* path, i32 flags);
// The same into `*out`: 0, the errno value of a failure, or `STATX_FALLBACK`.
inline constexpr i32 STATX_FALLBACK = -1;
i32 statx_into(i32 dirfd, const char* path, i32 flags, FileAttr* out);

// Status of a path (following links), of a path itself, of an open descriptor, and of a
// name relative to a directory descriptor without following a final link.
std::io::Result<FileAttr> stat(Bytes path);
std::io::Result<FileAttr> lstat(Bytes path);
QUON_EXPORT std::io::Result<FileAttr> fstat(i32 fd);  // `statx` with an empty path, else `fstat64`
std::io::Result<FileAttr> fstat64_only(i32 fd);
std::io::Result<FileAttr> fstatat_nofollow(i32 dirfd, const char* name);
// The same three written into `*out` (for callers that hold the record in place).
std::io::Result<Unit> stat_into(Bytes path, FileAttr* out);
std::io::Result<Unit> lstat_into(Bytes path, FileAttr* out);
std::io::Result<Unit> fstat_into(i32 fd, FileAttr* out);

struct OpenOptions {
  i32 custom_flags = 0;
  u32 mode = 0666;
  bool read = false;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;
  bool create_new = false;

  // The access-mode and creation flags the options stand for, or the fixed error of an
  // impossible combination.
  std::io::Result<i32> get_access_mode() const;
  std::io::Result<i32> get_creation_mode() const;
  // Everything `open64` is given (access | creation | extra | O_CLOEXEC).
  std::io::Result<i32> open_flags() const;
};

class QUON_EXPORT File {
 public:
  static std::io::Result<File> open(Bytes path, const OpenOptions& opts);
  static std::io::Result<File> open_c(const char* path, const OpenOptions& opts);
  static File from_inner(fd::unix::FileDesc fd) { return File(static_cast<fd::unix::FileDesc&&>(fd)); }

  const fd::unix::FileDesc& as_inner() const { return fd_; }
  fd::unix::FileDesc into_inner() && { return static_cast<fd::unix::FileDesc&&>(fd_); }
  i32 as_raw_fd() const { return fd_.as_raw_fd(); }

  std::io::Result<FileAttr> file_attr() const { return fstat(fd_.as_raw_fd()); }
  std::io::Result<Unit> fsync() const;
  std::io::Result<Unit> datasync() const;
  std::io::Result<Unit> truncate(u64 size) const;
  std::io::Result<u64> seek(std::io::seek::SeekFrom pos) const { return fd_.seek(pos); }
  std::io::Result<u64> tell() const { return fd_.seek(std::io::seek::SeekFrom::Current(0)); }
  std::io::Result<u64> size_by_seeking() const;
  std::io::Result<File> duplicate() const;
  std::io::Result<Unit> set_permissions(FilePermissions perm) const;
  std::io::Result<Unit> set_times(FileTimes times) const;
  std::io::Result<Unit> lock() const;
  std::io::Result<Unit> lock_shared() const;
  // Ok(true) when the lock was taken, Ok(false) when it would block.
  std::io::Result<bool> try_lock() const;
  std::io::Result<bool> try_lock_shared() const;
  std::io::Result<Unit> unlock() const;
  std::io::Result<Unit> fchown(u32 uid, u32 gid) const;

 private:
  explicit File(fd::unix::FileDesc fd) : fd_(static_cast<fd::unix::FileDesc&&>(fd)) {}
  fd::unix::FileDesc fd_;
};

// The access mode `fcntl(F_GETFL)` reports (0 read only, 1 write only, 2 read and write),
// or none.
Option<i32> access_mode_of(i32 fd);

// Path operations, one call each.
std::io::Result<Unit> set_perm(Bytes path, FilePermissions perm);
std::io::Result<Unit> set_times(Bytes path, FileTimes times, bool follow);
std::io::Result<Unit> mkdir(Bytes path, u32 mode);
std::io::Result<Unit> unlink(Bytes path);
std::io::Result<Unit> rmdir(Bytes path);
std::io::Result<Unit> rename(Bytes from, Bytes to);
std::io::Result<Unit> link(Bytes original, Bytes link);
std::io::Result<Unit> symlink(Bytes original, Bytes link);
std::io::Result<alloc::vec::Vec<u8>> readlink(Bytes path);
std::io::Result<alloc::vec::Vec<u8>> canonicalize(Bytes path);
std::io::Result<Unit> chown(Bytes path, u32 uid, u32 gid);
std::io::Result<Unit> lchown(Bytes path, u32 uid, u32 gid);
std::io::Result<Unit> chroot(Bytes path);
std::io::Result<Unit> mkfifo(Bytes path, u32 mode);

// Debug of a mode word: "0o100644 (-rw-r--r--)".
core::fmt::Result debug_mode(u32 mode, core::fmt::Formatter* f);
// Debug of the OS layer's records: "FilePermissions { mode: <mode> }",
// "FileType { mode: <mode> }".
core::fmt::Result debug_file_permissions(const void* p /* FilePermissions* */, core::fmt::Formatter* f);
core::fmt::Result debug_file_type(const void* t /* FileType* */, core::fmt::Formatter* f);

}  // namespace quon::std::sys::fs::unix
