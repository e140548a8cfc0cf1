// The Debug and Display forms of the file types.
#include "core/fmt/builders.h"
#include "core/fmt/num.h"
#include "std/fs.h"

namespace quon::std::fs {

using core::fmt::Formatter;

// ---- Debug and Display ----

namespace {

using core::fmt::debug_ref;

// These two forward with the (const void*, Formatter*) signature, so debug_ref can take them as
// template arguments below.
core::fmt::Result debug_system_time_fn(const void* t, Formatter* f) { return time::debug_system_time(t, f); }
core::fmt::Result debug_path_fn(const void* p, Formatter* f) { return path::debug_path(p, f); }

}  // namespace

// The inner permissions are held in a named local because debug_ref takes an address, which must
// stay valid until the finish call returns.
core::fmt::Result debug_permissions(const void* p, Formatter* f) {
  sysfs::FilePermissions inner = static_cast<const Permissions*>(p)->as_inner();
  return f->debug_tuple_field1_finish(Str::lit("Permissions"), debug_ref<sysfs::debug_file_permissions>(&inner));
}

// The flags come from the type's own predicates and live in locals whose addresses the fields
// take. The non-exhaustive finish ends the output with "..", so a reader does not take the three
// flags for the whole value.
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
  // Each value is fetched into a local declared before the builder, so the addresses given to the
  // fields outlive it.
  FileType ft = md.file_type();
  Permissions perm = md.permissions();
  u64 len = md.len();
  core::fmt::DebugStruct s = f->debug_struct(Str::lit("Metadata"));
  s.field(Str::lit("file_type"), debug_ref<debug_file_type>(&ft));
  s.field(Str::lit("permissions"), debug_ref<debug_permissions>(&perm));
  s.field(Str::lit("len"), debug_ref<core::fmt::num::debug_u64>(&len));
  // Each timestamp is a result that can fail on its own. A failed one drops its field and the rest
  // still print; the error itself is not shown.
  auto modified = md.modified(), accessed = md.accessed(), created = md.created();
  if (modified.is_ok()) s.field(Str::lit("modified"), debug_ref<debug_system_time_fn>(&modified.value()));
  if (accessed.is_ok()) s.field(Str::lit("accessed"), debug_ref<debug_system_time_fn>(&accessed.value()));
  if (created.is_ok()) s.field(Str::lit("created"), debug_ref<debug_system_time_fn>(&created.value()));
  return s.finish_non_exhaustive();
}

// Prints fd unconditionally, then asks the system about the descriptor each time it formats. A
// failed lookup leaves its fields out instead of failing the output.
core::fmt::Result debug_file(const void* file, Formatter* f) {
  const File& fl = *static_cast<const File*>(file);
  i32 fd = fl.as_raw_fd();
  core::fmt::DebugStruct s = f->debug_struct(Str::lit("File"));
  s.field(Str::lit("fd"), debug_ref<core::fmt::num::debug_i32>(&fd));
  // "/proc/self/fd/" and the number.
  char link[32] = "/proc/self/fd/";
  // 14 is the length of the prefix, so the first digit overwrites the terminating zero. No new
  // terminator is needed, since readlink receives a slice with its length.
  usize n = 14;
  char digits[12];
  usize d = 0;
  // As u32 the value has at most 10 digits, which fits digits[12], and 14 + 10 = 24 fits link[32].
  u32 v = u32(fd);
  // Digits come out lowest first and are copied back in reverse: 47 is stored as '7', '4' and
  // appended as "47". Testing after the body makes descriptor 0 yield "0" and not an empty number.
  do digits[d++] = char('0' + v % 10);
  while ((v /= 10) != 0);
  while (d != 0) link[n++] = digits[--d];
  auto target = sysfs::readlink(Slice<const u8>{reinterpret_cast<const u8*>(link), n});
  // Declared outside the if, next to target whose bytes it is built from, so its address stays
  // valid until finish.
  Path target_path(Slice<const u8>{nullptr, 0});
  if (target.is_ok()) {
    target_path = Path(target.value().as_slice());
    s.field(Str::lit("path"), debug_ref<debug_path_fn>(&target_path));
  }
  Option<i32> mode = sysfs::access_mode_of(fd);
  bool readable = false, writable = false;
  // Mode 3 counts as unknown, like a missing answer, and then neither read nor write is printed.
  bool known = mode.is_some() && *mode != 3;
  if (known) {
    // Mode 0 gives read only, 1 gives write only, and 2 passes both tests.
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

// Prints the bare directory path with no type name around it. It does not call next, so formatting
// leaves the listing where it was.
core::fmt::Result debug_read_dir(const void* r, Formatter* f) {
  Path root = static_cast<const ReadDir*>(r)->root();
  return path::debug_path(&root, f);
}

core::fmt::Result debug_dir_entry(const void* e, Formatter* f) {
  // path() builds a new buffer from root and name, so p must outlive the view: root "/tmp" and
  // name "a" print as DirEntry("/tmp/a").
  PathBuf p = static_cast<const DirEntry*>(e)->path();
  Path view = p.as_path();
  return f->debug_tuple_field1_finish(Str::lit("DirEntry"), debug_ref<debug_path_fn>(&view));
}

// Shows the mode alone; the recursive setting that create also consults does not appear.
core::fmt::Result debug_dir_builder(const void* b, Formatter* f) {
  u32 mode = static_cast<const DirBuilder*>(b)->get_mode();
  return f->debug_struct_field1_finish(Str::lit("DirBuilder"), Str::lit("mode"),
                                       debug_ref<core::fmt::num::debug_u32>(&mode));
}

// Any kind other than WouldBlock gets the I/O text, which leaves out the underlying error; the
// Debug form prints that.
core::fmt::Result display_try_lock_error(const void* e, Formatter* f) {
  const TryLockError& t = *static_cast<const TryLockError*>(e);
  if (t.kind() == TryLockError::Kind::WouldBlock)
    return f->write_str(Str::lit("lock acquisition failed because the operation would block"));
  return f->write_str(Str::lit("lock acquisition failed due to I/O error"));
}

core::fmt::Result debug_try_lock_error(const void* e, Formatter* f) {
  const TryLockError& t = *static_cast<const TryLockError*>(e);
  // io_error() is read only once WouldBlock is ruled out, and its Debug form is printed without a
  // wrapper name.
  if (t.kind() == TryLockError::Kind::WouldBlock) return core::fmt::write_str_debug(Str::lit("WouldBlock"), f);
  return io::error::debug_error(&t.io_error(), f);
}

}  // namespace quon::std::fs
