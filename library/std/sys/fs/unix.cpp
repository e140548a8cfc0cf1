/*
 * Carries out file system operations on paths and descriptors through the C library or direct
 * system calls. Path functions make a NUL-terminated copy of the path and run the call inside a
 * callback while that copy exists; -1 becomes an errno error. Status queries try `statx` first and
 * use the `stat64` system calls where it is missing, remembering the outcome for the whole
 * process. Opening turns the options into flags before any call is made. Setting times chooses
 * between 64-bit and 32-bit records depending on what the C library offers.
 */
#include "std/sys/fs/unix.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

#include "core/fmt/builders.h"
#include "std/io/error/const_error.h"
#include "std/sys/internal/small_c_string.h"
#include "std/sys/pal/unix/cvt.h"
#include "std/sys/pal/unix/weak.h"

namespace quon::std::sys::fs::unix {

using internal::small_c_string::run_path_with_cstr;
using pal::unix::cvt;
using pal::unix::cvt_r;
using std::io::Error;
using std::io::Result;
namespace const_error = std::io::error::const_error;

// Leaves the unknown state after the first query that settles it. Threads may race to do so, and
// relaxed order is enough because no other data is published through this byte.
constinit ::std::atomic<u8> STATX_STATE{STATX_UNKNOWN};

// Our record is the one the C library declares.
static_assert(sizeof(struct stat64) == sizeof(Stat64));
// The `stat64` system calls fill Stat64 in place, so a field at another offset would silently
// receive the wrong value.
static_assert(offsetof(struct stat64, st_mode) == offsetof(Stat64, st_mode));
static_assert(offsetof(struct stat64, st_rdev) == offsetof(Stat64, st_rdev));
static_assert(offsetof(struct stat64, st_size) == offsetof(Stat64, st_size));
static_assert(offsetof(struct stat64, st_blocks) == offsetof(Stat64, st_blocks));
static_assert(offsetof(struct stat64, st_atim) == offsetof(Stat64, atime_sec));
static_assert(offsetof(struct stat64, st_ctim) == offsetof(Stat64, ctime_sec));
static_assert(offsetof(struct stat64, st_ino) == offsetof(Stat64, st_ino));
static_assert(sizeof(struct statx) == 256);
// The underscored constants are used interchangeably with the system's, so they must have equal
// values.
static_assert(S_IFMT == S_IFMT_ && S_IFSOCK == S_IFSOCK_ && S_IFLNK == S_IFLNK_);
static_assert(O_NOFOLLOW == O_NOFOLLOW_ && O_NONBLOCK == O_NONBLOCK_);

namespace {

// Drops a success value nobody needs and moves the error through unchanged.
template <class T>
Result<Unit> unit(Result<T> r) {
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok();
}

// ---- status queries ----

constexpr long SYS_STATX = 383;

constinit pal::unix::weak::Weak<int(int, const char*, int, unsigned, struct statx*)> STATX{
    "statx", "GLIBC_2.28"};

int call_statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* buf) {
  // The library entry is used when the lookup finds one. Both routes return -1 and set errno on
  // failure, so callers need not know which was taken.
  if (auto* f = STATX.get()) return f(dirfd, path, flags, mask, buf);
  return int(::syscall(SYS_STATX, dirfd, path, flags, mask, buf));
}

// The C library's device-number encoding of a major/minor pair.
u64 makedev_(u32 major, u32 minor) {
  // Major 8 and minor 1 give 0x801. With minor 0x123 the low byte stays at the bottom and the rest
  // moves above the major: 0x100823.
  return u64(minor & 0xffu) | (u64(major & 0xfffu) << 8) | (u64(minor & ~0xffu) << 12) |
         (u64(major & ~0xfffu) << 32);
}

StatxTimestamp ts(const struct statx_timestamp& t) { return StatxTimestamp{t.tv_sec, t.tv_nsec}; }

// Fills `a` from a `statx` answer, field by field.
void from_statx(const struct statx& s, FileAttr* a) {
  a->stat.st_dev = makedev_(s.stx_dev_major, s.stx_dev_minor);
  a->stat.pad1 = 0;
  // Only the low 32 bits fit here; the full inode number goes into st_ino further down.
  a->stat.st_ino32 = u32(s.stx_ino);
  a->stat.st_mode = s.stx_mode;
  a->stat.st_nlink = s.stx_nlink;
  a->stat.st_uid = s.stx_uid;
  a->stat.st_gid = s.stx_gid;
  a->stat.st_rdev = makedev_(s.stx_rdev_major, s.stx_rdev_minor);
  a->stat.pad2 = 0;
  a->stat.st_size = i64(s.stx_size);
  a->stat.st_blksize = i32(s.stx_blksize);
  a->stat.st_blocks = i64(s.stx_blocks);
  // The 32-bit seconds wrap for times past 2147483647. The full 64-bit values are kept in the
  // StatxExtra below, which is why the time accessors prefer that copy.
  a->stat.atime_sec = i32(s.stx_atime.tv_sec);
  a->stat.atime_nsec = s.stx_atime.tv_nsec;
  a->stat.mtime_sec = i32(s.stx_mtime.tv_sec);
  a->stat.mtime_nsec = s.stx_mtime.tv_nsec;
  a->stat.ctime_sec = i32(s.stx_ctime.tv_sec);
  a->stat.ctime_nsec = s.stx_ctime.tv_nsec;
  a->stat.st_ino = s.stx_ino;
  // Marks the StatxExtra as filled; the accessors must not read it otherwise.
  a->from_statx = true;
  a->statx = StatxExtra{s.stx_mask, ts(s.stx_btime), ts(s.stx_atime), ts(s.stx_mtime), ts(s.stx_ctime)};
}

// The `stat64` family is called as system calls: the C library's own entries of those
// names are newer than the oldest supported C library (before, the header routed them
// through versioned helpers). The kernel writes our record directly (same layout).
Result<Unit> stat64_done(long r, FileAttr* out) {
  // `syscall` reports failure as -1 with errno set, so the error has to be taken before any other
  // call.
  if (r == -1) return Err(Error::last_os_error());
  out->from_statx = false;
  return Ok();
}
Result<Unit> stat64_into(const char* path, FileAttr* out) {
  return stat64_done(::syscall(SYS_stat64, path, &out->stat), out);
}
Result<Unit> lstat64_into(const char* path, FileAttr* out) {
  return stat64_done(::syscall(SYS_lstat64, path, &out->stat), out);
}
Result<Unit> fstatat64_into(int dirfd, const char* name, int flags, FileAttr* out) {
  return stat64_done(::syscall(SYS_fstatat64, dirfd, name, &out->stat, flags), out);
}

// A pair that Timespec refuses becomes a fixed error instead of a made-up time.
Result<Timespec> timestamp(i64 sec, u32 nsec) {
  auto t = Timespec::new_(sec, i64(nsec));
  if (t.is_err()) return Err(Error::from_static(&const_error::INVALID_TIMESTAMP));
  return Ok(t.value());
}

}  // namespace

[[gnu::cold]] static bool statx_probe_says_present() {
  // A call with a null buffer: a kernel with `statx` answers EFAULT.
  int r = call_statx(0, nullptr, 0, STATX_ALL_BASIC_AND_BTIME, nullptr);
  // Any other answer counts as absent, for example ENOSYS from an older kernel or EPERM from a
  // system call filter.
  return r == -1 && errno == EFAULT;
}

// Returns 0 with `out` filled, a real errno, or STATX_FALLBACK when the caller has to use another
// call. The first failure is ambiguous, so the probe decides: for a missing file on a kernel with
// `statx`, the call gives ENOENT, the probe sees EFAULT, the state becomes present and ENOENT is
// returned. Without `statx` the probe fails differently, the state becomes unavailable and later
// calls return at once.
i32 statx_into(i32 dirfd, const char* path, i32 flags, FileAttr* out) {
  u8 state = STATX_STATE.load(::std::memory_order_relaxed);
  if (state == STATX_UNAVAILABLE) return STATX_FALLBACK;
  struct statx buf;
  if (__builtin_expect(call_statx(dirfd, path, flags, STATX_ALL_BASIC_AND_BTIME, &buf) == 0, 1)) {
    if (state == STATX_UNKNOWN) STATX_STATE.store(STATX_PRESENT, ::std::memory_order_relaxed);
    from_statx(buf, out);
    return 0;
  }
  // Saved now, because the probe below overwrites errno.
  int e = errno;
  // Once `statx` is known to work, a failure is about this file and needs no probe.
  if (state == STATX_PRESENT) return e;
  if (statx_probe_says_present()) {
    STATX_STATE.store(STATX_PRESENT, ::std::memory_order_relaxed);
    return e;
  }
  STATX_STATE.store(STATX_UNAVAILABLE, ::std::memory_order_relaxed);
  return STATX_FALLBACK;
}

// None means `statx` is unavailable and nothing was learned about the file; a real failure comes
// back as Some holding an error.
Option<Result<FileAttr>> try_statx(i32 dirfd, const char* path, i32 flags) {
  FileAttr a;
  i32 r = statx_into(dirfd, path, flags, &a);
  if (r == STATX_FALLBACK) return None;
  if (r != 0) return Option<Result<FileAttr>>(Result<FileAttr>(Err(Error::from_raw_os_error(r))));
  return Option<Result<FileAttr>>(Result<FileAttr>(Ok(a)));
}

namespace {
// `statx`, else the given `stat64`-family call, into `*out`.
template <class Fallback>
Result<Unit> query_into(i32 dirfd, const char* path, i32 flags, FileAttr* out, Fallback fallback) {
  i32 r = statx_into(dirfd, path, flags, out);
  if (__builtin_expect(r == 0, 1)) return Ok();
  // A genuine error ends the query here; only a missing `statx` leads to the fallback.
  if (r != STATX_FALLBACK) return Err(Error::from_raw_os_error(r));
  return fallback();
}

// A result holding what `fill` wrote into it.
template <class Fill>
Result<FileAttr> filled(Fill fill) {
  // The result is created as a success first, so that `fill` writes straight into its value and no
  // second FileAttr has to be copied. On an error that result is dropped and a new one returned.
  Result<FileAttr> out(Ok(FileAttr{}));
  auto r = fill(&out.value());
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return out;
}
}  // namespace

Result<Unit> stat_into(Bytes path, FileAttr* out) {
  return run_path_with_cstr(path, [out](const char* p) {
    return query_into(AT_FDCWD, p, 0, out, [&] { return stat64_into(p, out); });
  });
}

Result<Unit> lstat_into(Bytes path, FileAttr* out) {
  // The flag makes `statx` describe a symbolic link itself, matching `lstat64` in the fallback.
  return run_path_with_cstr(path, [out](const char* p) {
    return query_into(AT_FDCWD, p, AT_SYMLINK_NOFOLLOW, out, [&] { return lstat64_into(p, out); });
  });
}

// An empty path with AT_EMPTY_PATH asks about the descriptor itself, so no name is looked up.
Result<Unit> fstat_into(i32 fd, FileAttr* out) {
  // The system call itself as the fallback: glibc's own `fstat64` entry is newer than the
  // oldest supported C library.
  return query_into(fd, "", AT_EMPTY_PATH, out,
                    [&] { return stat64_done(::syscall(SYS_fstat64, fd, &out->stat), out); });
}

Result<FileAttr> stat(Bytes path) {
  return filled([&](FileAttr* a) { return stat_into(path, a); });
}

Result<FileAttr> lstat(Bytes path) {
  return filled([&](FileAttr* a) { return lstat_into(path, a); });
}

// Skips `statx`, so the answer has no creation time and its other times have only 32-bit seconds.
Result<FileAttr> fstat64_only(i32 fd) {
  return filled([&](FileAttr* a) { return stat64_done(::syscall(SYS_fstat64, fd, &a->stat), a); });
}

Result<FileAttr> fstat(i32 fd) {
  return filled([&](FileAttr* a) { return fstat_into(fd, a); });
}

// A relative name is resolved against dirfd, and a symbolic link in the last position is not
// followed.
Result<FileAttr> fstatat_nofollow(i32 dirfd, const char* name) {
  return filled([&](FileAttr* a) {
    return query_into(dirfd, name, AT_SYMLINK_NOFOLLOW, a,
                      [&] { return fstatat64_into(dirfd, name, AT_SYMLINK_NOFOLLOW, a); });
  });
}

// ---- times of a status answer ----

Result<Timespec> FileAttr::modified() const {
  // A `statx` field counts only if its mask bit is set; otherwise the 32-bit copy in the stat
  // record is used.
  if (from_statx && (statx.stx_mask & STATX_MTIME_) != 0)
    return timestamp(statx.stx_mtime.tv_sec, statx.stx_mtime.tv_nsec);
  return timestamp(i64(stat.mtime_sec), stat.mtime_nsec);
}

Result<Timespec> FileAttr::accessed() const {
  if (from_statx && (statx.stx_mask & STATX_ATIME_) != 0)
    return timestamp(statx.stx_atime.tv_sec, statx.stx_atime.tv_nsec);
  return timestamp(i64(stat.atime_sec), stat.atime_nsec);
}

Result<Timespec> FileAttr::created() const {
  // Two different errors: the first means the answer did not come from `statx`, the second that
  // `statx` worked but gave no creation time for this file.
  if (!from_statx) return Err(Error::from_static(&const_error::CREATED_UNAVAILABLE_PLATFORM));
  if ((statx.stx_mask & STATX_BTIME_) == 0)
    return Err(Error::from_static(&const_error::CREATED_UNAVAILABLE_FS));
  return timestamp(statx.stx_btime.tv_sec, statx.stx_btime.tv_nsec);
}

// ---- opening ----

namespace {
constexpr std::io::SimpleMessage NO_ACCESS{Str::lit("must specify at least one of read, write, or append access"),
                                  std::io::ErrorKind::InvalidInput};
constexpr std::io::SimpleMessage CREATE_NEEDS_WRITE{
    Str::lit("creating or truncating a file requires write or append access"),
    std::io::ErrorKind::InvalidInput};

// Fixed errors here; the std layer hands them to the caller as text payloads.
[[gnu::cold]] Error invalid(const std::io::SimpleMessage& m) { return Error::from_static(&m); }
}  // namespace

Result<i32> OpenOptions::get_access_mode() const {
  if (read && !write && !append) return Ok(i32(O_RDONLY));
  if (!read && write && !append) return Ok(i32(O_WRONLY));
  if (read && write && !append) return Ok(i32(O_RDWR));
  // Append takes precedence over write: with or without write, the result is O_WRONLY plus
  // O_APPEND, or O_RDWR plus O_APPEND when read is set too.
  if (!read && append) return Ok(i32(O_WRONLY | O_APPEND));
  if (read && append) return Ok(i32(O_RDWR | O_APPEND));
  // No access was requested at all; the message depends on whether creation or truncation was
  // asked for.
  if (create || create_new || truncate) return Err(invalid(CREATE_NEEDS_WRITE));
  return Err(invalid(NO_ACCESS));
}

Result<i32> OpenOptions::get_creation_mode() const {
  if (!write && !append) {
    if (truncate || create || create_new) return Err(invalid(CREATE_NEEDS_WRITE));
  } else if (append && truncate && !create_new) {
    // Appending and truncating contradict each other, except with create_new, where the file
    // starts out empty anyway.
    return Err(invalid(CREATE_NEEDS_WRITE));
  }
  // Tested first, so create_new overrides create and truncate. With O_EXCL the open fails if the
  // path already exists, even as a dangling symbolic link.
  if (create_new) return Ok(i32(O_CREAT | O_EXCL));
  if (create) return Ok(i32(truncate ? O_CREAT | O_TRUNC : O_CREAT));
  if (truncate) return Ok(i32(O_TRUNC));
  return Ok(i32(0));
}

Result<i32> OpenOptions::open_flags() const {
  auto access = get_access_mode();
  if (access.is_err()) return Err(static_cast<Error&&>(access.err()));
  auto creation = get_creation_mode();
  if (creation.is_err()) return Err(static_cast<Error&&>(creation.err()));
  // Custom flags are added without their access bits, so they cannot change the mode chosen above:
  // read with a custom O_WRONLY | O_NOFOLLOW stays read-only and gains just O_NOFOLLOW. O_CLOEXEC
  // is always set.
  return Ok(i32(O_CLOEXEC | access.value() | creation.value() | (custom_flags & ~O_ACCMODE)));
}

Result<File> File::open_c(const char* path, const OpenOptions& opts) {
  auto flags = opts.open_flags();
  if (flags.is_err()) return Err(static_cast<Error&&>(flags.err()));
  int f = flags.value();
  // The mode matters only when the call creates a file, and the process umask still clears bits
  // from it.
  mode_t mode = mode_t(opts.mode);
  auto fd = cvt_r([&] { return ::open64(path, f, mode); });
  if (fd.is_err()) return Err(static_cast<Error&&>(fd.err()));
  return Ok(File(fd::unix::FileDesc::from_raw_fd(fd.value())));
}

Result<File> File::open(Bytes path, const OpenOptions& opts) {
  return run_path_with_cstr(path, [&](const char* p) { return open_c(p, opts); });
}

// ---- descriptor operations ----

Result<Unit> File::fsync() const { return unit(cvt_r([&] { return ::fsync(fd_.as_raw_fd()); })); }
Result<Unit> File::datasync() const { return unit(cvt_r([&] { return ::fdatasync(fd_.as_raw_fd()); })); }

Result<Unit> File::truncate(u64 size) const {
  // The caller has checked that the size fits the signed offset.
  return unit(cvt_r([&] { return ::ftruncate64(fd_.as_raw_fd(), off64_t(size)); }));
}

// Finds the size by moving the offset to the end and back. At offset 10 of a 100-byte file it
// reads 10, seeks to 100, returns to 10 and answers 100. The offset must not be used by anyone
// else meanwhile. If seeking back fails, the caller gets that error and not the size.
Result<u64> File::size_by_seeking() const {
  auto current = tell();
  if (current.is_err()) return current;
  auto end = fd_.seek(std::io::seek::SeekFrom::End(0));
  if (end.is_err()) return end;
  // An offset already at the end needs no third call.
  if (end.value() != current.value()) {
    auto back = fd_.seek(std::io::seek::SeekFrom::Start(current.value()));
    if (back.is_err()) return back;
  }
  return end;
}

// The copy shares the open file description, and with it the offset and any `flock` lock.
Result<File> File::duplicate() const {
  auto d = fd_.try_clone();
  if (d.is_err()) return Err(static_cast<Error&&>(d.err()));
  return Ok(File(static_cast<fd::unix::FileDesc&&>(d.value())));
}

Result<Unit> File::set_permissions(FilePermissions perm) const {
  return unit(cvt_r([&] { return ::fchmod(fd_.as_raw_fd(), mode_t(perm.mode)); }));
}

namespace {
// Uses cvt, so a wait broken off by a signal is reported to the caller.
Result<Unit> flock_(int fd, int op) { return unit(cvt(::flock(fd, op))); }
Result<bool> try_flock(int fd, int op) {
  if (::flock(fd, op | LOCK_NB) == 0) return Ok(true);
  int e = errno;
  // Somebody else holding the lock is an ordinary answer, false, and not an error.
  if (e == EWOULDBLOCK) return Ok(false);
  return Err(Error::from_raw_os_error(e));
}
}  // namespace

// The lock belongs to the open file description: a duplicate holds the same lock, while a separate
// open of the same file competes for it.
Result<Unit> File::lock() const { return flock_(fd_.as_raw_fd(), LOCK_EX); }
Result<Unit> File::lock_shared() const { return flock_(fd_.as_raw_fd(), LOCK_SH); }
Result<bool> File::try_lock() const { return try_flock(fd_.as_raw_fd(), LOCK_EX); }
Result<bool> File::try_lock_shared() const { return try_flock(fd_.as_raw_fd(), LOCK_SH); }
Result<Unit> File::unlock() const { return flock_(fd_.as_raw_fd(), LOCK_UN); }
Result<Unit> File::fchown(u32 uid, u32 gid) const {
  return unit(cvt(::fchown(fd_.as_raw_fd(), uid_t(uid), gid_t(gid))));
}

// Gives O_RDONLY, O_WRONLY or O_RDWR, or None when the descriptor cannot be queried, for instance
// because it is closed.
Option<i32> access_mode_of(i32 fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1) return None;
  return i32(flags & O_ACCMODE);
}

// ---- setting times ----

namespace {

// glibc 2.34 and later have the 64-bit-time entries on 32-bit targets; their record is
// 64-bit seconds, 32-bit nanoseconds and 4 bytes of padding.
struct Timespec64 {
  // With a 4-byte long the fields take 8, 4 and 4 bytes, the 16 asserted below.
  long long tv_sec;
  long tv_nsec;
  long padding;
};
static_assert(sizeof(Timespec64) == 16);

constinit pal::unix::weak::Weak<int(int, const Timespec64*)> FUTIMENS64{"__futimens64", "GLIBC_2.34"};
constinit pal::unix::weak::Weak<int(int, const char*, const Timespec64*, int)> UTIMENSAT64{
    "__utimensat64", "GLIBC_2.34"};

void to64(const Option<Timespec>& t, Timespec64& out) {
  // An unset time is sent as UTIME_OMIT, which leaves that time of the file as it is; a plain zero
  // would set it to 1970.
  if (t.is_some()) out = Timespec64{t->tv_sec, long(t->tv_nsec), 0};
  else out = Timespec64{0, UTIME_OMIT, 0};
}

// The 32-bit record, refusing seconds it cannot hold.
Result<Unit> to32(const Option<Timespec>& t, struct timespec& out) {
  if (t.is_none()) {
    out.tv_sec = 0;
    out.tv_nsec = UTIME_OMIT;
    return Ok();
  }
  // 2147483647 and -2147483648 still pass, one second beyond either is refused, and so the cast
  // below loses nothing.
  if (t->tv_sec > i64(0x7fffffff)) return Err(Error::from_static(&const_error::FILE_TIME_TOO_LARGE));
  if (t->tv_sec < -i64(0x80000000)) return Err(Error::from_static(&const_error::FILE_TIME_TOO_SMALL));
  out.tv_sec = time_t(t->tv_sec);
  out.tv_nsec = long(t->tv_nsec);
  return Ok();
}

// Calls `with64` or `with32` with the times in the entry's record.
template <class F64, class F32>
Result<Unit> set_times_with(const FileTimes& times, bool have64, F64 with64, F32 with32) {
  // In both branches the access time goes in slot 0 and the modification time in slot 1, the order
  // the C library expects.
  if (have64) {
    Timespec64 t[2];
    to64(times.accessed, t[0]);
    to64(times.modified, t[1]);
    return unit(cvt(with64(t)));
  }
  struct timespec t[2];
  // Both times are converted before the call, so one that is out of range leaves the file
  // untouched.
  if (auto r = to32(times.accessed, t[0]); r.is_err()) return r;
  if (auto r = to32(times.modified, t[1]); r.is_err()) return r;
  return unit(cvt(with32(t)));
}

}  // namespace

Result<Unit> File::set_times(FileTimes times) const {
  int fd = fd_.as_raw_fd();
  // May be null; the 64-bit closure below is then never called.
  auto* f64 = FUTIMENS64.get();
  return set_times_with(
      times, f64 != nullptr, [&](const Timespec64* t) { return f64(fd, t); },
      [&](const struct timespec* t) { return ::futimens(fd, t); });
}

Result<Unit> set_times(Bytes path, FileTimes times, bool follow) {
  // Without following, a symbolic link gets the new times itself and its target keeps its own.
  int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
  return run_path_with_cstr(path, [&](const char* p) {
    auto* u64f = UTIMENSAT64.get();
    return set_times_with(
        times, u64f != nullptr, [&](const Timespec64* t) { return u64f(AT_FDCWD, p, t, flags); },
        [&](const struct timespec* t) { return ::utimensat(AT_FDCWD, p, t, flags); });
  });
}

// ---- path operations ----

Result<Unit> set_perm(Bytes path, FilePermissions perm) {
  return run_path_with_cstr(path, [&](const char* p) {
    return unit(cvt_r([&] { return ::chmod(p, mode_t(perm.mode)); }));
  });
}

Result<Unit> mkdir(Bytes path, u32 mode) {
  return run_path_with_cstr(path, [&](const char* p) { return unit(cvt(::mkdir(p, mode_t(mode)))); });
}

Result<Unit> unlink(Bytes path) {
  return run_path_with_cstr(path, [](const char* p) { return unit(cvt(::unlink(p))); });
}

Result<Unit> rmdir(Bytes path) {
  return run_path_with_cstr(path, [](const char* p) { return unit(cvt(::rmdir(p))); });
}

Result<Unit> rename(Bytes from, Bytes to) {
  // The calls are nested so that both C strings still exist when `rename` runs.
  return run_path_with_cstr(from, [&](const char* f) {
    return run_path_with_cstr(to, [&](const char* t) { return unit(cvt(::rename(f, t))); });
  });
}

Result<Unit> link(Bytes original, Bytes link) {
  return run_path_with_cstr(original, [&](const char* o) {
    return run_path_with_cstr(link, [&](const char* l) {
      // Flags of 0 mean that if the original is a symbolic link, the new name refers to the link
      // and not to its target.
      return unit(cvt(::linkat(AT_FDCWD, o, AT_FDCWD, l, 0)));
    });
  });
}

Result<Unit> symlink(Bytes original, Bytes link) {
  return run_path_with_cstr(original, [&](const char* o) {
    // The original is stored as plain text: it need not exist, and a relative one is later
    // resolved from the link's own directory.
    return run_path_with_cstr(link, [&](const char* l) { return unit(cvt(::symlink(o, l))); });
  });
}

Result<alloc::vec::Vec<u8>> readlink(Bytes path) {
  return run_path_with_cstr(path, [](const char* p) -> Result<alloc::vec::Vec<u8>> {
    alloc::vec::Vec<u8> buf = alloc::vec::Vec<u8>::with_capacity(256);
    for (;;) {
      usize cap = buf.capacity();
      ssize_t n = ::readlink(p, reinterpret_cast<char*>(buf.as_mut_ptr()), cap);
      if (n == -1) return Err(Error::last_os_error());
      // `readlink` adds no NUL and does not say when it cuts the text, so only a count below the
      // capacity proves it complete. A 256-byte target may fill the first buffer exactly and then
      // needs a second round.
      if (usize(n) != cap) {
        // The length stays 0 until here, so the `reserve` below always asks for more than the old
        // capacity in total.
        buf.set_len(usize(n));
        buf.shrink_to_fit();
        return Ok(static_cast<alloc::vec::Vec<u8>&&>(buf));
      }
      // The text may have been cut at the capacity: ask again with more room.
      buf.reserve(cap + 1);
    }
  });
}

Result<alloc::vec::Vec<u8>> canonicalize(Bytes path) {
  return run_path_with_cstr(path, [](const char* p) -> Result<alloc::vec::Vec<u8>> {
    // With a null buffer `realpath` allocates the answer with malloc; it is copied into a Vec and
    // must then be released with `free`. Each component of the path has to exist.
    char* r = ::realpath(p, nullptr);
    if (r == nullptr) return Err(Error::last_os_error());
    usize n = __builtin_strlen(r);
    alloc::vec::Vec<u8> out = alloc::vec::Vec<u8>::with_capacity(n);
    out.extend_from_slice(Slice<const u8>{reinterpret_cast<const u8*>(r), n});
    ::free(r);
    return Ok(static_cast<alloc::vec::Vec<u8>&&>(out));
  });
}

Result<Unit> chown(Bytes path, u32 uid, u32 gid) {
  // Follows symbolic links, unlike `lchown` below. For both, an id of 0xffffffff leaves that id
  // unchanged.
  return run_path_with_cstr(path, [&](const char* p) { return unit(cvt(::chown(p, uid_t(uid), gid_t(gid)))); });
}

Result<Unit> lchown(Bytes path, u32 uid, u32 gid) {
  return run_path_with_cstr(path, [&](const char* p) { return unit(cvt(::lchown(p, uid_t(uid), gid_t(gid)))); });
}

Result<Unit> chroot(Bytes path) {
  // The working directory does not move with the root, so a caller that wants to be inside it has
  // to change directory as well.
  return run_path_with_cstr(path, [](const char* p) { return unit(cvt(::chroot(p))); });
}

Result<Unit> mkfifo(Bytes path, u32 mode) {
  return run_path_with_cstr(path, [&](const char* p) { return unit(cvt(::mkfifo(p, mode_t(mode)))); });
}

// ---- Debug of a mode word ----

core::fmt::Result debug_mode(u32 mode, core::fmt::Formatter* f) {
  // The longest text, such as "0o100644 (-rw-r--r--)", has 21 characters.
  char buf[24];
  usize n = 0;
  buf[n++] = '0';
  buf[n++] = 'o';
  // Six octal digits from the top down, leading zeros included; bits above the lowest 18 are not
  // shown.
  for (int shift = 15; shift >= 0; shift -= 3) buf[n++] = char('0' + ((mode >> shift) & 7));
  // Stays 0 for a word without a listed type, so bare permissions of 0644 print just "0o000644"; a
  // socket also gets digits only.
  char type = 0;
  switch (mode & S_IFMT_) {
    case S_IFIFO_: type = 'p'; break;
    case S_IFCHR_: type = 'c'; break;
    case S_IFDIR_: type = 'd'; break;
    case S_IFBLK_: type = 'b'; break;
    case S_IFREG_: type = '-'; break;
    case S_IFLNK_: type = 'l'; break;
    default: break;
  }
  if (type != 0) {
    // Merges the execute bit with a special bit: 04755 shows "rws" for the owner, while 04644,
    // which lacks execute, shows "rwS".
    auto exec = [](u32 m, u32 x, u32 special, char with, char without) {
      bool has_x = (m & x) != 0, has_s = (m & special) != 0;
      if (has_s) return has_x ? with : without;
      return has_x ? 'x' : '-';
    };
    buf[n++] = ' ';
    buf[n++] = '(';
    buf[n++] = type;
    buf[n++] = (mode & 0400) ? 'r' : '-';
    buf[n++] = (mode & 0200) ? 'w' : '-';
    buf[n++] = exec(mode, 0100, 04000, 's', 'S');
    buf[n++] = (mode & 040) ? 'r' : '-';
    buf[n++] = (mode & 020) ? 'w' : '-';
    buf[n++] = exec(mode, 010, 02000, 's', 'S');
    buf[n++] = (mode & 04) ? 'r' : '-';
    buf[n++] = (mode & 02) ? 'w' : '-';
    // The sticky bit replaces the last letter for directories only, so 01777 ends in "t" there;
    // for other types it appears only in the digits.
    if ((mode & S_IFMT_) == S_IFDIR_) buf[n++] = exec(mode, 01, 01000, 't', 'T');
    else buf[n++] = (mode & 01) ? 'x' : '-';
    buf[n++] = ')';
  }
  return f->write_str(Str{buf, n});
}

namespace {
// Adapts `debug_mode` to the untyped pointer that the field formatter passes; it must point at a
// u32.
core::fmt::Result debug_mode_word(const void* m, core::fmt::Formatter* f) {
  return debug_mode(*static_cast<const u32*>(m), f);
}
}  // namespace

core::fmt::Result debug_file_permissions(const void* p, core::fmt::Formatter* f) {
  return f->debug_struct_field1_finish(Str::lit("FilePermissions"), Str::lit("mode"),
                                       core::fmt::debug_ref<debug_mode_word>(&static_cast<const FilePermissions*>(p)->mode));
}

core::fmt::Result debug_file_type(const void* t, core::fmt::Formatter* f) {
  return f->debug_struct_field1_finish(Str::lit("FileType"), Str::lit("mode"),
                                       core::fmt::debug_ref<debug_mode_word>(&static_cast<const FileType*>(t)->mode));
}

}  // namespace quon::std::sys::fs::unix
