/*
 * Gives a symbolizer its operating-system access: file bytes mapped or read whole, path lookups,
 * and the ELF objects loaded in this process. Calls that can fail return the errno as an
 * `io::Error`. No descriptor outlives its call, but a successful `map_readonly` leaves the caller
 * a mapping to release through `unmap`.
 */
#include "std/sys/symbolize/unix.h"

#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "std/sys/fs/unix.h"
#include "std/sys/pal/unix/cvt.h"

namespace quon::std::sys::symbolize::unix {

using pal::unix::cvt;
using pal::unix::cvt_r;

// `visit_one` casts the loader's header array to this type, so a different size would misplace
// every entry after the first.
static_assert(sizeof(ProgramHeader) == sizeof(ElfW(Phdr)));

std::io::Result<Mapped> map_readonly(const char* path) {
  auto fd = cvt_r([&] { return ::open64(path, O_RDONLY | O_CLOEXEC); });
  if (fd.is_err()) return Err(static_cast<std::io::Error&&>(fd.err()));
  int f = fd.value();
  auto attr = fs::unix::fstat(f);
  if (attr.is_err()) {
    ::close(f);
    return Err(static_cast<std::io::Error&&>(attr.err()));
  }
  u64 size = attr.value().size();
  // `mmap` rejects a zero length, so an empty file gives EINVAL here; the upper bound also keeps
  // the cast to `usize` from truncating.
  if (size == 0 || size > u64(usize(-1) / 2)) {
    ::close(f);
    return Err(std::io::Error::from_raw_os_error(EINVAL));
  }
  // The mapping stays valid after its descriptor is closed.
  void* p = ::mmap64(nullptr, usize(size), PROT_READ, MAP_PRIVATE, f, 0);
  ::close(f);
  if (p == MAP_FAILED) return Err(std::io::Error::last_os_error());
  return Ok(Mapped{static_cast<const u8*>(p), usize(size)});
}

void unmap(Mapped m) { ::munmap(const_cast<u8*>(m.ptr), m.len); }

// The raw system call below fills this struct directly, so its layout must be the kernel's.
static_assert(sizeof(struct stat64) == 96);

std::io::Result<u32> stat_mode(const char* path) {
  struct stat64 st;
  auto r = cvt(long(::syscall(SYS_stat64, path, &st)));
  if (r.is_err()) return Err(static_cast<std::io::Error&&>(r.err()));
  return Ok(u32(st.st_mode));
}

bool mode_is_dir(u32 mode) { return S_ISDIR(mode); }
bool mode_is_file(u32 mode) { return S_ISREG(mode); }

std::io::Result<alloc::vec::Vec<u8>> canonicalize(const char* path) {
  // Given a null buffer, `realpath` allocates the result with `malloc`; it is copied without its
  // terminator, then freed.
  char* r = ::realpath(path, nullptr);
  if (r == nullptr) return Err(std::io::Error::last_os_error());
  alloc::vec::Vec<u8> out;
  out.extend_from_slice(Slice<const u8>{reinterpret_cast<const u8*>(r), __builtin_strlen(r)});
  ::free(r);
  return Ok(::std::move(out));
}

std::io::Result<alloc::vec::Vec<u8>> read_whole(const char* path) {
  auto fd = cvt_r([&] { return ::open64(path, O_RDONLY | O_CLOEXEC); });
  if (fd.is_err()) return Err(static_cast<std::io::Error&&>(fd.err()));
  alloc::vec::Vec<u8> out;
  for (;;) {
    // Room is made before every read, so a return of 0 can only mean end of file.
    out.reserve(4096);
    ssize_t n = ::read(fd.value(), out.as_mut_ptr() + out.len(), out.capacity() - out.len());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Taken before `close`, which may overwrite errno.
      auto e = std::io::Error::last_os_error();
      ::close(fd.value());
      return Err(static_cast<std::io::Error&&>(e));
    }
    if (n == 0) break;
    out.set_len(out.len() + usize(n));
  }
  ::close(fd.value());
  return Ok(::std::move(out));
}

std::io::Result<alloc::vec::Vec<u8>> current_exe() {
  alloc::vec::Vec<u8> out;
  usize cap = 256;
  for (;;) {
    out.reserve(cap);
    ssize_t n = ::readlink("/proc/self/exe", reinterpret_cast<char*>(out.as_mut_ptr()), out.capacity());
    if (n < 0) return Err(std::io::Error::last_os_error());
    // `readlink` truncates silently, so a completely filled buffer counts as too short: 256 bytes
    // in a capacity of 256 retries with 512.
    if (usize(n) < out.capacity()) {
      out.set_len(usize(n));
      return Ok(::std::move(out));
    }
    cap = out.capacity() * 2;
  }
}

namespace {
struct Visit {
  int (*visit)(void*, const LoadedObject&);
  void* ctx;
};
// Adapts the loader's callback to the caller's; a nonzero result ends the iteration.
int visit_one(struct dl_phdr_info* info, size_t, void* data) {
  auto* v = static_cast<Visit*>(data);
  LoadedObject o{usize(info->dlpi_addr), info->dlpi_name,
                 reinterpret_cast<const ProgramHeader*>(info->dlpi_phdr), u16(info->dlpi_phnum)};
  return v->visit(v->ctx, o);
}
}  // namespace

void for_each_loaded_object(int (*visit)(void* ctx, const LoadedObject& object), void* ctx) {
  // May live on the stack because `dl_iterate_phdr` makes all its calls before returning.
  Visit v{visit, ctx};
  ::dl_iterate_phdr(visit_one, &v);
}

}  // namespace quon::std::sys::symbolize::unix
