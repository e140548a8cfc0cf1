// The Unix-only file operations: symbolic links, ownership, the root directory and FIFOs.
// (The Unix accessors of metadata, permission modes and open flags are members of the
// `std::fs` types themselves: `Metadata::ino`, `Permissions::from_mode`,
// `OpenOptions::custom_flags`.) Each is one system call with the values given, not
// repeated on EINTR; failures are the `Os` error of the call.
//
//   io::Result<Unit> r = os::unix::fs::symlink(Path::new_("target"_s), Path::new_("link"_s));
//   io::Result<Unit> c = os::unix::fs::chown(Path::new_("f"_s), Option<u32>(0), None);
#pragma once

#include "core/export.h"
#include "core/option.h"
#include "core/types.h"
#include "std/fs.h"
#include "std/io/error.h"
#include "std/path.h"

namespace quon::std::os::unix::fs {

using path::Path;

// Creates `link` as a symbolic link holding the text `original`.
QUON_EXPORT io::Result<Unit> symlink(Path original, Path link);
// Owner and group changes; an absent id is left as it is.
QUON_EXPORT io::Result<Unit> chown(Path path, Option<u32> uid, Option<u32> gid);
QUON_EXPORT io::Result<Unit> lchown(Path path, Option<u32> uid, Option<u32> gid);
QUON_EXPORT io::Result<Unit> fchown(const std::fs::File& file, Option<u32> uid, Option<u32> gid);
QUON_EXPORT io::Result<Unit> chroot(Path dir);
QUON_EXPORT io::Result<Unit> mkfifo(Path path, u32 mode);

}  // namespace quon::std::os::unix::fs
