// `io::copy`: every byte of a reader into a writer; the count copied.
//
// When both sides are descriptors (they have `as_raw_fd()`), the kernel moves the data
// (`copy_file_range`, `sendfile`, `splice`, each only where it fits the pair and while the
// process has not seen it refused); whatever is left, or every copy between other objects,
// goes through an 8192-byte stack buffer: `read` (interruptions retried), `write_all`.
// Bytes moved by an attempt that then falls back are counted, never repeated. A `Vec<u8>`
// writer is read into through a buffer as large as its spare capacity (at least 8192).
//
//   io::Result<u64> n = io::copy::copy(src_pipe, dst_file);
#pragma once

#include "alloc/vec.h"
#include "core/result.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/io/read.h"
#include "std/io/write.h"
#include "std/sys/kernel_copy/linux.h"

namespace quon::std::io::copy {

template <class T>
concept HasFd = requires(const T& t) {
  { t.as_raw_fd() } -> ::std::same_as<i32>;
};

// The generic loop, from the writer's current state on.
template <read::Reader R, class W>
Result<u64> generic_copy(R& r, W& w) {
  u8 buf[read::DEFAULT_BUF_SIZE];
  u64 total = 0;
  for (;;) {
    Result<usize> n = read::read(r, Slice<u8>{buf, sizeof buf});
    if (n.is_err()) {
      if (n.err().is_interrupted()) continue;
      return Err(static_cast<Error&&>(n.err()));
    }
    if (n.value() == 0) return Ok(total);
    Result<Unit> wr = write::write_all(w, Slice<const u8>{buf, n.value()});
    if (wr.is_err()) return Err(static_cast<Error&&>(wr.err()));
    total += n.value();
  }
}

// Into a vector: straight into its spare capacity.
template <read::Reader R>
Result<u64> copy_into_vec(R& r, Vec<u8>& v) {
  u64 total = 0;
  for (;;) {
    usize spare = v.capacity() - v.len();
    if (spare < read::DEFAULT_BUF_SIZE) {
      v.reserve(read::DEFAULT_BUF_SIZE);
      spare = v.capacity() - v.len();
    }
    Result<usize> n = read::read(r, Slice<u8>{v.as_mut_ptr() + v.len(), spare});
    if (n.is_err()) {
      if (n.err().is_interrupted()) continue;
      return Err(static_cast<Error&&>(n.err()));
    }
    if (n.value() == 0) return Ok(total);
    v.set_len(v.len() + n.value());
    total += n.value();
  }
}

template <read::Reader R, class W>
Result<u64> copy(R& r, W& w) {
  if constexpr (::std::is_same_v<W, Vec<u8>>) {
    return copy_into_vec(r, w);
  } else {
    u64 moved = 0;
    if constexpr (HasFd<R> && HasFd<W>) {
      // Bytes a buffered reader already holds go first, and bytes a buffered writer still
      // holds must reach the descriptor before the kernel writes behind them.
      if constexpr (requires { r.drain_to(w); }) {
        Result<usize> d = r.drain_to(w);
        if (d.is_err()) return Err(static_cast<Error&&>(d.err()));
        moved += d.value();
      }
      Result<Unit> f = write::flush(w);
      if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
      sys::kernel_copy::linux::CopyResult k = sys::kernel_copy::linux::copy_fds(r.as_raw_fd(), w.as_raw_fd());
      switch (k.tag) {
        case sys::kernel_copy::linux::CopyResult::Ended: return Ok(moved + k.written);
        case sys::kernel_copy::linux::CopyResult::Error: return Err(static_cast<Error&&>(*k.error));
        case sys::kernel_copy::linux::CopyResult::Fallback: moved += k.written; break;
      }
    }
    Result<u64> rest = generic_copy(r, w);
    if (rest.is_err()) return rest;
    return Ok(moved + rest.value());
  }
}

}  // namespace quon::std::io::copy
