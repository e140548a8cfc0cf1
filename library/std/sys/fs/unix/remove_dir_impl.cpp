#include "std/sys/fs/unix/remove_dir_impl.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "alloc/ffi/c_str.h"
#include "alloc/vec.h"
#include "std/io/error/const_error.h"
#include "std/sys/fs/unix/dir.h"
#include "std/sys/internal/small_c_string.h"

namespace quon::std::sys::fs::unix::remove_dir_impl {

using std::io::Error;
using std::io::Result;

namespace {

constexpr int DIR_FLAGS = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_DIRECTORY;

// One directory on the way down.
struct Frame {
  DIR* dir;                         // null while closed to stay within the bound
  alloc::ffi::c_str::CString name;  // its name in the parent; unused at the top
  u64 dev = 0;                      // its identity, taken when it is closed
  u64 ino = 0;
};

int open_at(int parent, const char* name) {
  for (;;) {
    int fd = ::openat64(parent, name, DIR_FLAGS);
    if (fd != -1 || errno != EINTR) return fd;
  }
}

Error os(int code) { return Error::from_raw_os_error(code); }

// A copy of a NUL-terminated name (which has no NUL inside).
alloc::ffi::c_str::CString owned_name(const char* name) {
  usize len = __builtin_strlen(name);
  alloc::vec::Vec<u8> bytes = alloc::vec::Vec<u8>::with_capacity(len + 1);
  bytes.extend_from_slice(Slice<const u8>{reinterpret_cast<const u8*>(name), len + 1});
  return alloc::ffi::c_str::CString::from_vec_with_nul_unchecked(static_cast<alloc::vec::Vec<u8>&&>(bytes));
}

class Walk {
 public:
  explicit Walk(const char* top) : top_(top) {}
  Walk(const Walk&) = delete;
  ~Walk() {
    for (Frame& f : frames_)
      if (f.dir != nullptr) ::closedir(f.dir);
  }

  Result<Unit> run();

 private:
  int fd_of(usize i) const { return ::dirfd(frames_[i].dir); }
  usize open_count() const { return frames_.len() - lowest_open_; }
  Result<Unit> push(int fd, alloc::ffi::c_str::CString name);
  bool close_lowest();
  Result<Unit> reopen_parent_of_top();
  Result<Unit> leave_top();
  Result<Unit> handle_entry(int dirfd, const char* name, u8 d_type);

  const char* top_;
  alloc::vec::Vec<Frame> frames_;
  usize lowest_open_ = 0;  // frames below this index are closed
};

// Closes the oldest open ancestor (never the directory being read), remembering what it
// was; false when nothing can be closed.
bool Walk::close_lowest() {
  if (open_count() <= 1) return false;
  Frame& f = frames_[lowest_open_];
  auto attr = fstat64_only(::dirfd(f.dir));
  if (attr.is_err()) return false;
  f.dev = attr.value().stat.st_dev;
  f.ino = attr.value().stat.st_ino;
  ::closedir(f.dir);
  f.dir = nullptr;
  ++lowest_open_;
  return true;
}

Result<Unit> Walk::push(int fd, alloc::ffi::c_str::CString name) {
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    int e = errno;
    ::close(fd);
    return Err(os(e));
  }
  frames_.push(Frame{d, static_cast<alloc::ffi::c_str::CString&&>(name)});
  if (open_count() > MAX_OPEN_DIRS) close_lowest();
  return Ok();
}

// The parent of the top frame is closed: open it again through "..", and accept it only
// if it is the directory that was closed (the tree may have been moved meanwhile).
Result<Unit> Walk::reopen_parent_of_top() {
  usize p = frames_.len() - 2;
  int fd = open_at(fd_of(frames_.len() - 1), "..");
  if (fd == -1) return Err(os(errno));
  auto attr = fstat64_only(fd);
  if (attr.is_err() || attr.value().stat.st_dev != frames_[p].dev || attr.value().stat.st_ino != frames_[p].ino) {
    ::close(fd);
    if (attr.is_err()) return Err(static_cast<Error&&>(attr.err()));
    return Err(Error::from_static(&std::io::error::const_error::TREE_MOVED));
  }
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    int e = errno;
    ::close(fd);
    return Err(os(e));
  }
  frames_[p].dir = d;
  lowest_open_ = p;
  return Ok();
}

// The top frame's directory is empty: close it and remove it from its parent.
Result<Unit> Walk::leave_top() {
  usize n = frames_.len();
  if (n == 1) {
    ::closedir(frames_[0].dir);
    frames_[0].dir = nullptr;
    if (::unlinkat(AT_FDCWD, top_, AT_REMOVEDIR) == -1 && errno != ENOENT) return Err(os(errno));
    return Ok();
  }
  if (frames_[n - 2].dir == nullptr) {
    auto r = reopen_parent_of_top();
    if (r.is_err()) return r;
  }
  Option<Frame> done = frames_.pop();
  ::closedir(done->dir);
  done->dir = nullptr;
  if (lowest_open_ > frames_.len() - 1) lowest_open_ = frames_.len() - 1;
  if (::unlinkat(fd_of(frames_.len() - 1), done->name.as_ptr(), AT_REMOVEDIR) == -1 && errno != ENOENT)
    return Err(os(errno));
  return Ok();
}

Result<Unit> Walk::handle_entry(int dirfd, const char* name, u8 d_type) {
  if (d_type == dir::DT_DIR_ || d_type == dir::DT_UNKNOWN_) {
    int fd;
    for (;;) {
      fd = open_at(dirfd, name);
      if (fd != -1 || (errno != EMFILE && errno != ENFILE) || !close_lowest()) break;
    }
    if (fd != -1) return push(fd, owned_name(name));
    int e = errno;
    if (e == ENOENT) return Ok();
    // Not a directory after all, or a link put in its place: the entry itself goes.
    if (e != ENOTDIR && e != ELOOP) return Err(os(e));
  }
  if (::unlinkat(dirfd, name, 0) == -1 && errno != ENOENT) return Err(os(errno));
  return Ok();
}

Result<Unit> Walk::run() {
  int fd = open_at(AT_FDCWD, top_);
  if (fd == -1) return Err(os(errno));
  if (auto r = push(fd, owned_name("")); r.is_err()) return r;
  while (frames_.len() != 0) {
    usize top = frames_.len() - 1;
    DIR* d = frames_[top].dir;
    errno = 0;
    struct dirent64* e = ::readdir64(d);
    if (e == nullptr) {
      if (errno != 0) return Err(os(errno));
      auto r = leave_top();
      if (r.is_err()) return r;
      if (frames_.len() == 1 && frames_[0].dir == nullptr) break;
      continue;
    }
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    auto r = handle_entry(::dirfd(d), n, e->d_type);
    if (r.is_err()) return r;
  }
  return Ok();
}

}  // namespace

Result<Unit> remove_dir_all(Bytes path) {
  auto attr = lstat(path);
  if (attr.is_err()) return Err(static_cast<Error&&>(attr.err()));
  if (attr.value().file_type().is_symlink()) return unlink(path);
  return internal::small_c_string::run_path_with_cstr(path, [](const char* p) { return Walk(p).run(); });
}

}  // namespace quon::std::sys::fs::unix::remove_dir_impl
