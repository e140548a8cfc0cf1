// Readers and writers that need no system call: `Empty` (always at end of input; as a
// writer it accepts and discards everything), `Repeat` (fills every buffer with one
// byte) and `Sink` (accepts and discards everything).
//
//   io::util::Repeat zeros{0};   read::read_exact(zeros, Slice<u8>{buf, 64});
//   io::util::Sink s;   io::copy::copy(reader, s);   // drains a reader
#pragma once

#include "core/fmt/formatter.h"
#include "core/io/borrowed_buf.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/sys/io/io_slice/iovec.h"

namespace quon::std::io::util {

using sys::io::io_slice::iovec::IoSlice;

struct Empty {
  Result<usize> read(Slice<u8>) { return Ok(usize(0)); }
  Result<Unit> read_buf(core::io::BorrowedCursor&) { return Ok(); }
  Result<usize> write(Slice<const u8> buf) { return Ok(buf.len); }
  Result<usize> write_vectored(Slice<IoSlice> bufs) { return Ok(sys::io::io_slice::iovec::total_len(bufs)); }
  static constexpr bool is_write_vectored() { return true; }
  Result<Unit> flush() { return Ok(); }
};

struct Repeat {
  u8 byte;

  Result<usize> read(Slice<u8> buf) {
    if (buf.len != 0) __builtin_memset(buf.ptr, byte, buf.len);
    return Ok(buf.len);
  }
  Result<Unit> read_buf(core::io::BorrowedCursor& c) {
    usize n = c.capacity();
    if (n != 0) __builtin_memset(c.as_mut(), byte, n);
    c.advance(n);
    return Ok();
  }
};
// Debug of a Repeat: "Repeat { .. }".
QUON_EXPORT core::fmt::Result debug_repeat(const void* self, core::fmt::Formatter* f);

struct Sink {
  Result<usize> write(Slice<const u8> buf) { return Ok(buf.len); }
  Result<usize> write_vectored(Slice<IoSlice> bufs) { return Ok(sys::io::io_slice::iovec::total_len(bufs)); }
  static constexpr bool is_write_vectored() { return true; }
  Result<Unit> flush() { return Ok(); }
};

inline Empty empty() { return Empty{}; }
inline Repeat repeat(u8 byte) { return Repeat{byte}; }
inline Sink sink() { return Sink{}; }

}  // namespace quon::std::io::util
