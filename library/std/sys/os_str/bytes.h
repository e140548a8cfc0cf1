// The representation of platform strings on this system: plain bytes with no encoding
// guarantee. `Slice` is the borrowed form, `Buf` the owned one (a byte vector). Only the
// conversions to text check UTF-8.
//
// `check_public_boundary` guards the places that cut a path's bytes at an index: the cut
// must not split a UTF-8 character that the bytes contain (an index between bytes that are
// not UTF-8 is allowed).
//
//   bytes::Slice s{Slice<const u8>{p, n}};
//   s.check_public_boundary(i);   // panics "byte index i is not an OsStr boundary"
#pragma once

#include "alloc/vec.h"
#include "core/slice.h"
#include "core/export.h"
#include "core/types.h"

namespace quon::std::sys::os_str::bytes {

struct Slice {
  core::slice::Slice<const u8> inner;

  // The quick tests inline: the ends, and an index next to an ASCII byte.
  void check_public_boundary(usize index) const {
    if (index == 0 || index == inner.len) return;
    if (index < inner.len && (inner.ptr[index - 1] < 0x80 || inner.ptr[index] < 0x80)) return;
    check_public_boundary_slow_path(index);
  }
  // "mid > len" beyond the end; "byte index {} is not an OsStr boundary" inside a character.
  QUON_EXPORT void check_public_boundary_slow_path(usize index) const;
};

struct Buf {
  ::quon::alloc::vec::Vec<u8> inner;
};

}  // namespace quon::std::sys::os_str::bytes
