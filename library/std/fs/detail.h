// What the parts of `std::fs` share: the conversions from the OS layer's answers into the
// module's own types. Internal to the module (its .cpp files); nothing here is exported.
//
//   io::Result<Metadata> m = detail::to_metadata(entry.metadata());
//   PathBuf p = detail::path_buf_of(root_bytes);
#pragma once

#include "alloc/vec.h"
#include "std/fs.h"

namespace quon::std::fs::detail {

template <class T>
io::Result<Metadata> to_metadata(io::Result<T> r) {
  if (r.is_err()) return Err(static_cast<io::Error&&>(r.err()));
  return Ok(Metadata(r.value()));
}

inline PathBuf path_buf_of(Slice<const u8> bytes) {
  alloc::vec::Vec<u8> v = alloc::vec::Vec<u8>::with_capacity(bytes.len);
  v.extend_from_slice(bytes);
  return PathBuf(static_cast<alloc::vec::Vec<u8>&&>(v));
}

}  // namespace quon::std::fs::detail
