#include "std/sys/stdio/unix.h"

#include <errno.h>
#include <unistd.h>

#include "std/rt/pending_links.h"

namespace quon::std::sys::stdio::unix {

namespace {

// The kernel rejects single transfers above this on some file systems; longer texts go
// out in several calls.
constexpr usize MAX_WRITE = 0x7fffffff;
constexpr i32 WRITE_ZERO = -1;

core::fmt::Result sink_write_str(void* self, const char* data, usize len) {
  return static_cast<Stderr*>(self)->write_all(data, len) == 0 ? core::fmt::Result::Ok
                                                               : core::fmt::Result::Err;
}

core::fmt::Result sink_write_char(void* self, u32 c) {
  // UTF-8 encoding of one scalar value; values above U+10FFFF never reach a sink.
  char buf[4];
  usize n;
  if (c < 0x80) {
    buf[0] = char(c);
    n = 1;
  } else if (c < 0x800) {
    buf[0] = char(0xC0 | (c >> 6));
    buf[1] = char(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    buf[0] = char(0xE0 | (c >> 12));
    buf[1] = char(0x80 | ((c >> 6) & 0x3F));
    buf[2] = char(0x80 | (c & 0x3F));
    n = 3;
  } else {
    buf[0] = char(0xF0 | (c >> 18));
    buf[1] = char(0x80 | ((c >> 12) & 0x3F));
    buf[2] = char(0x80 | ((c >> 6) & 0x3F));
    buf[3] = char(0x80 | (c & 0x3F));
    n = 4;
  }
  return sink_write_str(self, buf, n);
}

core::fmt::Result sink_write_fmt(void* self, const core::fmt::Arguments* args) {
  return static_cast<Stderr*>(self)->write_fmt(args) ? core::fmt::Result::Ok
                                                     : core::fmt::Result::Err;
}

constexpr core::fmt::WriteVTable STDERR_WRITE_VTABLE{
    VTableHeader{nullptr, sizeof(Stderr), alignof(Stderr)},
    sink_write_str,
    sink_write_char,
    sink_write_fmt,
};

}  // namespace

i32 Stderr::write_all(const char* data, usize len) {
  while (len > 0) {
    ssize_t n = ::write(2, data, len < MAX_WRITE ? len : MAX_WRITE);
    if (n == -1) {
      int e = errno;
      if (e == EINTR) continue;
      return e;
    }
    if (n == 0) return WRITE_ZERO;
    data += n;
    len -= usize(n);
  }
  return 0;
}

bool Stderr::write_fmt(const core::fmt::Arguments* args) {
  Option<Str> lit = args->as_literal();
  if (lit.is_some()) return write_all(lit->ptr, lit->len) == 0;
  if (rt::pending::have_fmt_write())
    return core::fmt::write(this, &STDERR_WRITE_VTABLE, args) == core::fmt::Result::Ok;
  // Without the formatting engine only the literal pieces can be written.
  for (usize i = 0; i < args->pieces_len; ++i)
    if (write_all(args->pieces[i].ptr, args->pieces[i].len) != 0) return false;
  return true;
}

core::fmt::WriteRef Stderr::as_write() { return core::fmt::WriteRef{this, &STDERR_WRITE_VTABLE}; }

}  // namespace quon::std::sys::stdio::unix
