/*
 * Maps whole files read-only for the symboliser and unmaps them when their owner goes; an error on
 * the way becomes None.
 */
#include "std/backtrace_qn/symbolize/mmap.h"

#include "std/sys/internal/small_c_string.h"
#include "std/sys/symbolize/unix.h"

namespace quon::std::backtrace_qn::symbolize::mmap {

namespace os = sys::symbolize::unix;

Option<Mmap> Mmap::open(Slice<const u8> path) {
  auto r = sys::internal::small_c_string::run_path_with_cstr(
      path, [](const char* c) { return os::map_readonly(c); });
  if (r.is_err()) return None;
  return Mmap(r.value().ptr, r.value().len);
}

Mmap::~Mmap() {
  // Moving out of an object leaves null here, so the mapping is released once.
  if (ptr_ != nullptr) os::unmap(os::Mapped{ptr_, len_});
}

}  // namespace quon::std::backtrace_qn::symbolize::mmap
