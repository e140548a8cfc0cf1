// `DisplayBuffer<N>`: a byte count followed by N bytes of storage on the stack, where an
// address is rendered whole before `Formatter::pad` gives it width, fill, alignment and
// precision. Rendering into it needs no heap, so padded addresses allocate nothing.
//
// Invariant: `len <= N`; the first `len` bytes are the text written so far (ASCII, as every
// address rendering is). As a sink, `write_str` appends only when the new total fits (a
// length so large that the sum would wrap around does not) and otherwise reports an error
// and leaves the buffer as it was. A renderer whose longest output is at most N (each part at its longest) may fill the
// storage directly instead (`data`, then `set_len`).
//
//   DisplayBuffer<15> b;
//   b.write_str("1.2.3.4"_s);            // Result::Ok; a 16th byte would be refused
//   f->pad(b.as_str());
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/fmt/arguments.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::core::net::display_buffer {

template <usize N>
struct DisplayBuffer {
  usize len = 0;
  u8 buf[N];

  static constexpr usize capacity() { return N; }

  fmt::Result write_str(Str s) {
    // The room left, not the sum, is compared: len <= N, so nothing can wrap around.
    if (s.len > N - len) return fmt::Result::Err;
    __builtin_memcpy(buf + len, s.ptr, s.len);
    len += s.len;
    return fmt::Result::Ok;
  }

  // The storage, for a renderer that writes at most N bytes and then calls `set_len`.
  char* data() { return reinterpret_cast<char*>(buf); }
  void set_len(usize n) { len = n; }

  Str as_str() const { return Str{reinterpret_cast<const char*>(buf), len}; }
};

static_assert(offsetof(DisplayBuffer<15>, len) == 0 && offsetof(DisplayBuffer<15>, buf) == 4);
static_assert(sizeof(DisplayBuffer<58>) == 4 + 58 + 2);
static_assert(::std::is_trivially_copyable_v<DisplayBuffer<39>>);

}  // namespace quon::core::net::display_buffer

namespace quon::core::net {
using display_buffer::DisplayBuffer;
}  // namespace quon::core::net
