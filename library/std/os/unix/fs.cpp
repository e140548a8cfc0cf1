/*
 * Unix file calls that hand paths as bytes to the platform layer, turning an absent owner or group
 * into the kernel's keep value.
 */
#include "std/os/unix/fs.h"

namespace quon::std::os::unix::fs {

namespace sysfs = sys::fs::unix;

namespace {
// -1 is "leave unchanged" to the kernel.
u32 id_or_keep(Option<u32> id) { return id.is_some() ? *id : ~u32(0); }
}  // namespace

io::Result<Unit> symlink(Path original, Path link) { return sysfs::symlink(original.as_bytes(), link.as_bytes()); }

io::Result<Unit> chown(Path path, Option<u32> uid, Option<u32> gid) {
  return sysfs::chown(path.as_bytes(), id_or_keep(uid), id_or_keep(gid));
}

// Changes a symbolic link itself, where chown follows it to the target.
io::Result<Unit> lchown(Path path, Option<u32> uid, Option<u32> gid) {
  return sysfs::lchown(path.as_bytes(), id_or_keep(uid), id_or_keep(gid));
}

io::Result<Unit> fchown(const std::fs::File& file, Option<u32> uid, Option<u32> gid) {
  return file.as_inner().fchown(id_or_keep(uid), id_or_keep(gid));
}

io::Result<Unit> chroot(Path dir) { return sysfs::chroot(dir.as_bytes()); }

// The process umask is taken off mode: 0666 under umask 022 creates 0644.
io::Result<Unit> mkfifo(Path path, u32 mode) { return sysfs::mkfifo(path.as_bytes(), mode); }

}  // namespace quon::std::os::unix::fs
