// What a mapping's debugging information borrows from: buffers of decompressed sections
// and further mapped files (a supplementary object, a DWARF package). Everything lives as
// long as the stash, so views into it stay valid until the mapping that owns it is dropped.
//
//   Stash stash;
//   Option<Slice<u8>> buf = stash.allocate(n);   // None when n bytes cannot be had
#pragma once

#include "alloc/vec.h"
#include "core/option.h"
#include "core/slice.h"
#include "std/backtrace_qn/symbolize/mmap.h"

namespace quon::std::backtrace_qn::symbolize::stash {

class Stash {
 public:
  // A new buffer of `n` bytes (contents unspecified), or none when memory is short.
  Option<Slice<u8>> allocate(usize n);
  // Keeps a mapping alive for as long as the stash; returns its bytes.
  Slice<const u8> cache_mmap(mmap::Mmap map);

 private:
  alloc::vec::Vec<alloc::vec::Vec<u8>> buffers_;
  alloc::vec::Vec<mmap::Mmap> mmaps_;
};

}  // namespace quon::std::backtrace_qn::symbolize::stash
