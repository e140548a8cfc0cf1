/*
 * Wraps the C library's directory stream: opening it, stepping through it, and querying the
 * entries it yields. `ReadDir::open` puts the `DIR` and a copy of the path into the shared
 * `InnerReadDir`, and `next_raw` then pulls one record per call for `next_as` to turn into a
 * `DirEntry`. Entries keep a share of the stream, so `metadata` can still use its descriptor after
 * the `ReadDir` is gone.
 */
#include "std/sys/fs/unix/dir.h"

#include <dirent.h>
#include <errno.h>

#include "core/fmt/format_args.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/io/error/debug_form.h"
#include "std/sys/internal/small_c_string.h"

namespace quon::std::sys::fs::unix::dir {

using std::io::Error;
using std::io::Result;

// The header spells these values itself without including <dirent.h>; a mismatch stops the build.
static_assert(DT_UNKNOWN == DT_UNKNOWN_ && DT_FIFO == DT_FIFO_ && DT_CHR == DT_CHR_ && DT_DIR == DT_DIR_ &&
              DT_BLK == DT_BLK_ && DT_REG == DT_REG_ && DT_LNK == DT_LNK_ && DT_SOCK == DT_SOCK_);

namespace {

// Where the closing panic reports itself.
constexpr Location CLOSEDIR_AT{Str::lit("library/std/src/sys/fs/unix"), 886, 9};

core::fmt::Result debug_io_error(const void* e, core::fmt::Formatter* f) {
  return std::io::error::debug_form::write(*static_cast<const Error*>(e), f);
}

[[noreturn, gnu::cold, gnu::noinline]] void closedir_failed(int code) {
  Error error = Error::from_raw_os_error(code);
  using core::fmt::format_args::arg;
  core::fmt::format_args::Args<"unexpected error during closedir: {:?}"> m{arg(&error, debug_io_error)};
  core::panicking::panic_fmt(m.get(), &CLOSEDIR_AT);
}

bool is_dot_or_dotdot(const char* n) {
  return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

}  // namespace

void close_dir(void* dirp) {
  if (::closedir(static_cast<DIR*>(dirp)) == -1) {
    int e = errno;
    // EINTR is not retried: Linux has released the descriptor by then, and the `DIR` must not be
    // used again.
    if (e != EINTR) closedir_failed(e);
  }
}

// A null `dirp` marks a moved-from object. The destructor may throw because `close_dir` can panic.
InnerReadDir::~InnerReadDir() noexcept(false) {
  if (dirp != nullptr) close_dir(dirp);
}

Option<u32> mode_of_d_type(u8 d_type) {
  switch (d_type) {
    case DT_FIFO_: return S_IFIFO_;
    case DT_CHR_: return S_IFCHR_;
    case DT_DIR_: return S_IFDIR_;
    case DT_BLK_: return S_IFBLK_;
    case DT_REG_: return S_IFREG_;
    case DT_LNK_: return S_IFLNK_;
    case DT_SOCK_: return S_IFSOCK_;
    default: return None;
  }
}

Result<ReadDir> ReadDir::open(Bytes path) {
  return internal::small_c_string::run_path_with_cstr(path, [&](const char* p) -> Result<ReadDir> {
    DIR* d = ::opendir(p);
    if (d == nullptr) return Err(Error::last_os_error());
    alloc::vec::Vec<u8> root = alloc::vec::Vec<u8>::with_capacity(path.len);
    root.extend_from_slice(path);
    return Ok(ReadDir(alloc::sync::Arc<InnerReadDir>::make(static_cast<void*>(d),
                                                            static_cast<alloc::vec::Vec<u8>&&>(root))));
  });
}

ReadDir::~ReadDir() {
  // Returns the unused owners, e.g. 253 of a batch of 256 after three entries; otherwise the count
  // would never reach zero and the stream would stay open.
  if (reserved_ != 0) inner_.unreserve(reserved_);
}

i32 ReadDir::next_raw(RawEntry* raw, i32* code) {
  if (end_of_stream_) return 0;
  DIR* d = static_cast<DIR*>(inner_->dirp);
  for (;;) {
    // `readdir64` returns null both at the end and on failure; only an errno cleared beforehand
    // tells them apart.
    errno = 0;
    struct dirent64* e = ::readdir64(d);
    if (e == nullptr) {
      end_of_stream_ = true;
      *code = errno;
      return *code != 0 ? -1 : 0;
    }
    const char* n = e->d_name;
    if (is_dot_or_dotdot(n)) continue;
    *raw = RawEntry{n, __builtin_strlen(n), u64(e->d_ino), u8(e->d_type)};
    // `raw->name` points into the stream's buffer, so it must be copied before the next read.
    return 1;
  }
}

EntryName::EntryName(const char* name, usize len) : len_(len) {
  // A 27-byte name plus its NUL just fills the 28 inline bytes; a 28-byte name takes a 29-byte
  // heap block.
  if (is_inline()) {
    __builtin_memcpy(inline_, name, len + 1);
  } else {
    heap_ = static_cast<char*>(alloc::alloc::exchange_malloc(len + 1, 1));
    __builtin_memcpy(heap_, name, len + 1);
  }
}

void EntryName::free_heap() { __quon_dealloc(heap_, len_ + 1, 1); }

Result<FileAttr> DirEntry::metadata() const {
  // The descriptor still belongs to the stream and must not be closed here.
  int fd = ::dirfd(static_cast<DIR*>(dir_->dirp));
  if (fd == -1) return Err(Error::last_os_error());
  return fstatat_nofollow(fd, name_.c_str());
}

Result<FileType> DirEntry::file_type() const {
  if (auto m = mode_of_d_type(d_type_); m.is_some()) return Ok(FileType{*m});
  auto a = metadata();
  if (a.is_err()) return Err(static_cast<Error&&>(a.err()));
  return Ok(a.value().file_type());
}

}  // namespace quon::std::sys::fs::unix::dir
