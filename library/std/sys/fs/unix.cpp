#include "std/sys/fs/unix.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "std/sys/pal/unix/cvt.h"

namespace quon::std::sys::fs::unix {

bool FileAttr::is_file() const { return S_ISREG(mode); }
bool FileAttr::is_fifo() const { return S_ISFIFO(mode); }
bool FileAttr::is_socket() const { return S_ISSOCK(mode); }
bool FileAttr::is_block_device() const { return S_ISBLK(mode); }

// The system call itself: glibc's own `fstat64` entry is only as old as glibc 2.33 (before
// it the header routed through a versioned helper), and the kernel's record is the one the
// header declares.
static_assert(sizeof(struct stat64) == 96);

std::io::Result<FileAttr> fstat(i32 fd) {
  struct stat64 st;
  auto r = pal::unix::cvt(long(::syscall(SYS_fstat64, fd, &st)));
  if (r.is_err()) return Err(static_cast<std::io::Error&&>(r.err()));
  return Ok(FileAttr{u32(st.st_mode), u64(st.st_size)});
}

}  // namespace quon::std::sys::fs::unix
