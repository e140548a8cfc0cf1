/*
 * Fetches this process's id and its parent's, each cast to u32.
 */
#include "std/sys/process/unix/ids.h"

#include <unistd.h>

namespace quon::std::sys::process::unix::ids {

u32 getpid() { return u32(::getpid()); }
u32 getppid() { return u32(::getppid()); }

}  // namespace quon::std::sys::process::unix::ids
