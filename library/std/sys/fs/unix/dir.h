// Directory streams: `ReadDir` lists a directory's entries ("." and ".." left out), each a
// `DirEntry` with its name, inode number and the type byte the directory reported.
//
// The stream (a C-library `DIR`) and the path it was opened with sit in one shared,
// atomically counted `InnerReadDir`: every entry keeps it alive, so an entry can still
// query its metadata relative to the directory after the listing moved on, and the
// stream is closed when the last of them goes. A failing `closedir` other than EINTR is
// a broken promise of the kernel and panics.
//
//   io::Result<ReadDir> d = ReadDir::open(path_bytes);
//   while (auto e = d.value().next()) { if (e->is_ok()) use(e->value().name_bytes()); }
#pragma once

#include "core/export.h"
#include "alloc/ffi/c_str.h"
#include "alloc/sync.h"
#include "alloc/vec.h"
#include "core/option.h"
#include "core/result.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/fs/unix.h"

namespace quon::std::sys::fs::unix::dir {

// The type byte values a directory entry may carry.
inline constexpr u8 DT_UNKNOWN_ = 0;
inline constexpr u8 DT_FIFO_ = 1;
inline constexpr u8 DT_CHR_ = 2;
inline constexpr u8 DT_DIR_ = 4;
inline constexpr u8 DT_BLK_ = 6;
inline constexpr u8 DT_REG_ = 8;
inline constexpr u8 DT_LNK_ = 10;
inline constexpr u8 DT_SOCK_ = 12;

// The type bits a type byte stands for, or none (unknown or unexpected: ask the file
// system).
Option<u32> mode_of_d_type(u8 d_type);

struct QUON_EXPORT InnerReadDir {
  void* dirp;  // the C library's DIR
  alloc::vec::Vec<u8> root;

  InnerReadDir(void* d, alloc::vec::Vec<u8> r) : dirp(d), root(static_cast<alloc::vec::Vec<u8>&&>(r)) {}
  InnerReadDir(InnerReadDir&& o) noexcept : dirp(o.dirp), root(static_cast<alloc::vec::Vec<u8>&&>(o.root)) {
    o.dirp = nullptr;
  }
  InnerReadDir(const InnerReadDir&) = delete;
  ~InnerReadDir() noexcept(false);
};

// An entry's own NUL-terminated copy of its name: inside the entry when it is short (most
// names are), in a heap block of exactly its length + 1 otherwise, so that listing a
// directory of short names allocates nothing per entry.
class QUON_EXPORT EntryName {
 public:
  static constexpr usize INLINE_CAP = 28;  // bytes, the NUL included

  EntryName(const char* name, usize len);
  // The whole storage moves as one fixed-size block (the heap pointer with it).
  EntryName(EntryName&& o) noexcept : len_(o.len_) {
    __builtin_memcpy(inline_, o.inline_, INLINE_CAP);
    o.len_ = 0;
    o.inline_[0] = 0;
  }
  EntryName(const EntryName&) = delete;
  ~EntryName() {
    if (!is_inline()) free_heap();
  }

  const char* c_str() const { return is_inline() ? inline_ : heap_; }
  Slice<const u8> bytes() const { return Slice<const u8>{reinterpret_cast<const u8*>(c_str()), len_}; }

 private:
  bool is_inline() const { return len_ < INLINE_CAP; }
  void free_heap();
  usize len_;
  union {
    char inline_[INLINE_CAP];
    char* heap_;
  };
};

class DirEntry {
 public:
  DirEntry(alloc::sync::Arc<InnerReadDir> dir, EntryName name, u64 ino, u8 d_type)
      : dir_(static_cast<alloc::sync::Arc<InnerReadDir>&&>(dir)),
        name_(static_cast<EntryName&&>(name)),
        ino_(ino),
        d_type_(d_type) {}

  Slice<const u8> name_bytes() const { return name_.bytes(); }
  const char* name_cstr() const { return name_.c_str(); }
  const alloc::vec::Vec<u8>& root() const { return dir_->root; }
  u64 ino() const { return ino_; }
  u8 d_type() const { return d_type_; }

  // The entry itself (a link is not followed), relative to the open directory.
  std::io::Result<FileAttr> metadata() const;
  // From the type byte, else as `metadata`.
  std::io::Result<FileType> file_type() const;

 private:
  alloc::sync::Arc<InnerReadDir> dir_;
  EntryName name_;
  u64 ino_;
  u8 d_type_;
};

class QUON_EXPORT ReadDir {
 public:
  static std::io::Result<ReadDir> open(Bytes path);
  ReadDir(ReadDir&& o) noexcept
      : inner_(static_cast<alloc::sync::Arc<InnerReadDir>&&>(o.inner_)),
        reserved_(o.reserved_),
        end_of_stream_(o.end_of_stream_) {
    o.reserved_ = 0;
  }
  ReadDir(const ReadDir&) = delete;
  ~ReadDir();
  // The next entry, an error (reported once, then the end), or none at the end.
  Option<std::io::Result<DirEntry>> next() { return next_as<DirEntry>(); }
  // The same, wrapped in `Entry` (constructible from a `DirEntry`), built in place.
  template <class Entry>
  Option<std::io::Result<Entry>> next_as() {
    RawEntry raw;
    i32 code = 0;
    i32 r = next_raw(&raw, &code);
    if (r == 0) return None;
    if (r < 0) return Option<std::io::Result<Entry>>(std::io::Result<Entry>(Err(std::io::Error::from_raw_os_error(code))));
    // Built straight into the result's record (no `Ok(..)` copy in between).
    return Option<std::io::Result<Entry>>(std::io::Result<Entry>(
        core::result::OkV<Entry>{Entry(DirEntry(share(), EntryName(raw.name, raw.len), raw.ino, raw.d_type))}));
  }
  const alloc::vec::Vec<u8>& root() const { return inner_->root; }

 private:
  // Entries take their share of the stream from owners added in batches of this many.
  static constexpr usize RESERVE_BATCH = 256;

  explicit ReadDir(alloc::sync::Arc<InnerReadDir> inner)
      : inner_(static_cast<alloc::sync::Arc<InnerReadDir>&&>(inner)) {}

  // What the stream gave, still in its buffer.
  struct RawEntry {
    const char* name;
    usize len;
    u64 ino;
    u8 d_type;
  };
  // 1: `*raw` is the next entry ("." and ".." skipped); 0: the end; -1: the error in
  // `*code`, after which the stream reports its end.
  i32 next_raw(RawEntry* raw, i32* code);
  // One more owner of the stream for an entry.
  alloc::sync::Arc<InnerReadDir> share() {
    if (reserved_ == 0) {
      inner_.reserve(RESERVE_BATCH);
      reserved_ = RESERVE_BATCH;
    }
    --reserved_;
    return inner_.take_reserved();
  }
  alloc::sync::Arc<InnerReadDir> inner_;
  usize reserved_ = 0;  // owners added to the count and not yet handed to an entry
  bool end_of_stream_ = false;
};

// Closes a stream; the panic of a failure other than EINTR.
void close_dir(void* dirp);

}  // namespace quon::std::sys::fs::unix::dir
