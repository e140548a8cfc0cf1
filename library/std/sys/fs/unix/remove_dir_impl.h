// Removing a whole tree without ever following a symbolic link out of it.
//
// The top path is checked without following links: a link there is unlinked itself. Below
// the top every directory is opened relative to its parent's open descriptor with
// O_NOFOLLOW | O_DIRECTORY, so a directory swapped for a link mid-walk fails to open as a
// directory and the link is unlinked, never followed. The walk is an explicit stack on
// the heap (no recursion, so depth costs no thread stack), and at most `MAX_OPEN_DIRS`
// directories are open at once: deeper ones close their oldest open ancestors, which are
// reopened later through ".." and accepted only if they are the same directory (device and
// inode) as before. Entries that vanish meanwhile (ENOENT) are tolerated; any other error
// stops the removal there.
//
//   io::Result<Unit> r = remove_dir_all(path_bytes);
#pragma once

#include "core/result.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/fs/unix.h"

namespace quon::std::sys::fs::unix::remove_dir_impl {

inline constexpr usize MAX_OPEN_DIRS = 48;

std::io::Result<Unit> remove_dir_all(Bytes path);

}  // namespace quon::std::sys::fs::unix::remove_dir_impl
