/*
 * Implements the main path of the file API: querying status, changing permissions and times,
 * opening files, and reading or writing them whole. Calls pass a path's bytes or an open
 * descriptor to the sysfs layer, and errors are moved up to the caller in the wrapper's result
 * type. Status queries share one helper that fills a record in place, and every way of opening a
 * file here except `set_permissions_nofollow` goes through `OpenOptions::open`. The whole-file
 * functions open a `File`, use its reported size as a reservation hint, and leave the loop to the
 * shared read and write helpers.
 */
#include "std/fs.h"

#include "core/num/error.h"
#include "std/fs/detail.h"
#include "std/io/error/const_error.h"
#include "std/io/read.h"
#include "std/io/write.h"

namespace quon::std::fs {

using alloc::vec::Vec;
using detail::to_metadata;
using io::Error;

namespace {

// Rewraps a raw timestamp as a `SystemTime`; an error, such as a time the record cannot supply, is
// moved through unchanged.
io::Result<time::SystemTime> to_system_time(io::Result<sysfs::Timespec> t) {
  if (t.is_err()) return Err(static_cast<Error&&>(t.err()));
  return Ok(time::SystemTime{t.value()});
}

}  // namespace

// ---- metadata ----

io::Result<time::SystemTime> Metadata::modified() const { return to_system_time(inner_.modified()); }
io::Result<time::SystemTime> Metadata::accessed() const { return to_system_time(inner_.accessed()); }
io::Result<time::SystemTime> Metadata::created() const { return to_system_time(inner_.created()); }

// The raw times: the 64-bit seconds of a `statx` answer where it has them, else the
// record's 32-bit seconds sign-extended.
i64 Metadata::atime() const {
  // `stx_mask` says which fields the kernel really filled in, so the statx seconds count only when
  // their bit is set. They matter past 2038: 2147483648 seconds fits here, but in a signed 32-bit
  // field it would read as -2147483648.
  if (inner_.from_statx && (inner_.statx.stx_mask & sysfs::STATX_ATIME_)) return inner_.statx.stx_atime.tv_sec;
  return i64(inner_.stat.atime_sec);
}
// The nanoseconds come from the `stat` record even when the seconds came from `statx`, so that
// record must be filled in both cases.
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

namespace {
// A result holding the record `fill` wrote into it: the record is written once, in place.
template <class Fill>
io::Result<Metadata> filled(Fill fill) {
  // The result starts out as Ok around an empty record, so that `fill` has an address inside it to
  // write to. If `fill` fails, this result is dropped and only the error is returned, so a
  // half-written record never reaches the caller.
  io::Result<Metadata> out(Ok(Metadata(sysfs::FileAttr{})));
  auto r = fill(out.value().as_inner_mut());
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return out;
}
}  // namespace

io::Result<Metadata> metadata(Path path) {
  return filled([&](sysfs::FileAttr* a) { return sysfs::stat_into(path.as_bytes(), a); });
}
io::Result<Metadata> symlink_metadata(Path path) {
  return filled([&](sysfs::FileAttr* a) { return sysfs::lstat_into(path.as_bytes(), a); });
}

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
  // The mode is changed through the descriptor just opened, so renaming or replacing `path` after
  // the open cannot redirect the change to another object.
  return f.value().set_permissions(perm.as_inner());
}

io::Result<Unit> set_times(Path path, FileTimes times) {
  // The last argument selects whether a final symbolic link is followed; the nofollow variant
  // differs only in passing false.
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
// Needs the status of the link itself: `metadata` follows links and would describe the target
// instead.
bool path_is_symlink(Path path) {
  auto m = symlink_metadata(path);
  return m.is_ok() && m.value().is_symlink();
}

// Links are followed, so a symbolic link whose target is missing gives Ok(false), while a failure
// such as a denied directory search is returned as an error.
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
    // Only an error that carries a simple message is rebuilt, keeping its kind; any other is moved
    // out as it is.
    if (m != nullptr) return Err(Error::new_(m->kind, m->message));
    return Err(static_cast<Error&&>(flags.err()));
  }
  auto f = sysfs::File::open(path.as_bytes(), inner_);
  if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
  return Ok(File::from_inner(static_cast<sysfs::File&&>(f.value())));
}

io::Result<File> File::open(Path path) { return OpenOptions::new_().read(true).open(path); }
// The file is opened for writing only, and existing contents are gone as soon as the open
// succeeds, before anything is written.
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
  // A position beyond the end gives 0 instead of wrapping the unsigned subtraction: size 100 at
  // position 40 leaves 60, at position 150 leaves 0.
  u64 left = size > pos.value() ? size - pos.value() : 0;
  // Clamped before narrowing, because where `usize` has 32 bits a remainder of 0x100000010 would
  // otherwise turn into 0x10.
  return usize(left > 0xffffffffu ? 0xffffffffu : left);
}

}  // namespace

io::Result<usize> File::read_to_end(Vec<u8>& buf) const {
  Option<usize> hint = buffer_capacity_required(inner_);
  // Reserving first means an allocation failure is reported before any byte is consumed from the
  // file. Without a hint the buffer simply grows while reading.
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
  // A size of 0 is not conclusive, since block devices report it in their status too, so the
  // length is then found by seeking. A truly empty file takes this route as well.
  if (size != 0) return Ok(size);
  return inner_.size_by_seeking();
}

namespace {

// The integer-conversion error as the payload of an `InvalidInput` error.
core::any::TypeId type_id_try_from_int(const void*) { return core::any::type_id_of<core::num::TryFromIntError>(); }
io::error::ErrorRef no_source(const void*) { return io::error::ErrorRef{nullptr, nullptr}; }
// The functions receive the payload as an untyped pointer, so this table may only be paired with a
// `TryFromIntError`, as `size_out_of_range` does.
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
  // File offsets are signed 64-bit: 0x7fffffffffffffff is still passed on, while
  // 0x8000000000000000 is refused here without a system call.
  if (size > u64(0x7fffffffffffffffull)) return Err(size_out_of_range());
  return inner_.truncate(size);
}

io::Result<File> File::try_clone() const {
  auto d = inner_.duplicate();
  if (d.is_err()) return Err(static_cast<Error&&>(d.err()));
  return Ok(File(static_cast<sysfs::File&&>(d.value())));
}

io::Result<Metadata> File::metadata() const {
  return filled([&](sysfs::FileAttr* a) { return sysfs::fstat_into(inner_.as_raw_fd(), a); });
}

namespace {
// Maps the three outcomes of a lock attempt: an I/O error is kept as the payload, false means
// another holder has the lock, and true is success.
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
  // Failing to get the status is not fatal; the hint stays none and the read goes ahead without a
  // reservation.
  if (auto a = file.as_inner().file_attr(); a.is_ok()) {
    u64 size = a.value().size();
    hint = usize(size > 0xffffffffu ? 0xffffffffu : size);
  }
  Vec<u8> bytes;
  if (hint.is_some()) {
    // Sizes of 0x80000000 (2 GiB) and up are refused before reading, which includes everything
    // clamped to 0xffffffff above. A reported size of 0 passes, and the read below still runs to
    // the end, so content beyond the reported size is picked up.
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
  // The same steps as in `read`, but the bytes go through the string reader.
  auto r = io::read::default_read_to_string(file, s, hint);
  if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
  return Ok(static_cast<alloc::string::String&&>(s));
}

// Since `File::create` truncates first, a write that fails partway leaves the file with only part
// of `contents` and the old data lost.
io::Result<Unit> write(Path path, Slice<const u8> contents) {
  auto f = File::create(path);
  if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
  return io::write::write_all(f.value(), contents);
}

}  // namespace quon::std::fs
