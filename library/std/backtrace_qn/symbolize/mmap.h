// A read-only private mapping of a whole file, released when its owner is dropped.
//
//   Option<Mmap> m = Mmap::open(path_bytes);
//   if (m.is_some()) parse(m->bytes());
#pragma once

#include <utility>

#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::std::backtrace_qn::symbolize::mmap {

class Mmap {
 public:
  static Option<Mmap> open(Slice<const u8> path);

  Mmap(Mmap&& o) noexcept : ptr_(o.ptr_), len_(o.len_) { o.ptr_ = nullptr; }
  Mmap& operator=(Mmap&& o) noexcept {
    ::std::swap(ptr_, o.ptr_);
    ::std::swap(len_, o.len_);
    return *this;
  }
  Mmap(const Mmap&) = delete;
  ~Mmap();

  Slice<const u8> bytes() const { return Slice<const u8>{ptr_, len_}; }

 private:
  Mmap(const u8* p, usize n) : ptr_(p), len_(n) {}
  const u8* ptr_;
  usize len_;
};

}  // namespace quon::std::backtrace_qn::symbolize::mmap
