#include "std/backtrace_qn/symbolize/stash.h"

namespace quon::std::backtrace_qn::symbolize::stash {

Option<Slice<u8>> Stash::allocate(usize n) {
  alloc::vec::Vec<u8> buf;
  // A corrupt section may claim any size: ask without aborting on failure.
  if (n > usize(0x7fffffff) || buf.try_reserve_exact(n == 0 ? 1 : n).is_err()) return None;
  buf.set_len(n);
  Slice<u8> out{buf.as_mut_ptr(), n};
  buffers_.push(::std::move(buf));
  return out;
}

Slice<const u8> Stash::cache_mmap(mmap::Mmap map) {
  Slice<const u8> b = map.bytes();
  mmaps_.push(::std::move(map));
  return b;
}

}  // namespace quon::std::backtrace_qn::symbolize::stash
