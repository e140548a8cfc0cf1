// The `Read` interface and its provided operations, shared by every reader.
//
// A reader is any type with `io::Result<usize> read(Slice<u8>)` (0 means end of input).
// It may also have its own `read_buf(BorrowedCursor&)` (to read into storage that is not
// initialised), `read_to_end` or `read_exact`; the free functions here use the reader's
// own where it has one and the default algorithm otherwise. Every loop that promises
// completeness retries interruptions; bytes read before an error are never dropped. A
// reader that reports more bytes than the buffer it was given breaks its contract and
// panics here instead of letting the count run past the buffer.
//
//   Vec<u8> all;
//   io::Result<usize> n = read::read_to_end(file, all);
//   io::Result<Unit> r = read::read_exact(reader, Slice<u8>{header, 16});
#pragma once

#include "alloc/string.h"
#include "alloc/vec.h"
#include "core/export.h"
#include "core/io/borrowed_buf.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str/converts.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/io/error/const_error.h"
#include "std/sys/io/io_slice/iovec.h"

namespace quon::std::io::read {

using core::io::BorrowedBuf;
using core::io::BorrowedCursor;
using sys::io::io_slice::iovec::IoSliceMut;

inline constexpr usize DEFAULT_BUF_SIZE = 8192;
// The stack read that tells an empty or exactly sized source from one with more to come.
inline constexpr usize PROBE_SIZE = 32;

// A reader claimed n bytes from a buffer of len.
[[noreturn, gnu::cold]] QUON_EXPORT void read_beyond_buffer(usize n, usize len);

template <class R>
concept Reader = requires(R& r, Slice<u8> buf) {
  { r.read(buf) } -> ::std::same_as<Result<usize>>;
};

// One read call whose count is checked against the buffer.
template <Reader R>
Result<usize> read(R& r, Slice<u8> buf) {
  Result<usize> n = r.read(buf);
  if (n.is_ok() && __builtin_expect(n.value() > buf.len, 0)) read_beyond_buffer(n.value(), buf.len);
  return n;
}

// Reads into the cursor: the reader's own `read_buf`, or zero what is uninitialised and
// `read` into it.
template <Reader R>
Result<Unit> read_buf(R& r, BorrowedCursor& cursor) {
  if constexpr (requires { r.read_buf(cursor); }) {
    return r.read_buf(cursor);
  } else {
    Slice<u8> dst = cursor.ensure_init();
    Result<usize> n = read(r, dst);
    if (n.is_err()) return Err(static_cast<Error&&>(n.err()));
    cursor.advance(n.value());
    return Ok();
  }
}

// `read` into the first non-empty slice.
template <Reader R>
Result<usize> default_read_vectored(R& r, Slice<IoSliceMut> bufs) {
  for (IoSliceMut& b : bufs) {
    if (b.len != 0) return read(r, b.as_slice());
  }
  return read(r, Slice<u8>{nullptr, 0});
}

template <Reader R>
Result<Unit> default_read_exact(R& r, Slice<u8> buf) {
  while (!buf.is_empty()) {
    Result<usize> n = read(r, buf);
    if (n.is_err()) {
      if (n.err().is_interrupted()) continue;
      return Err(static_cast<Error&&>(n.err()));
    }
    if (n.value() == 0) return Err(Error::from_static(&error::const_error::READ_EXACT_EOF));
    buf = buf.sub(n.value(), buf.len);
  }
  return Ok();
}

template <Reader R>
Result<Unit> read_exact(R& r, Slice<u8> buf) {
  if constexpr (requires { r.read_exact(buf); }) {
    return r.read_exact(buf);
  } else {
    return default_read_exact(r, buf);
  }
}

template <Reader R>
Result<Unit> default_read_buf_exact(R& r, BorrowedCursor& cursor) {
  while (cursor.capacity() > 0) {
    usize before = cursor.written();
    Result<Unit> res = read_buf(r, cursor);
    if (res.is_err()) {
      if (res.err().is_interrupted()) continue;
      return res;
    }
    if (cursor.written() == before) return Err(Error::from_static(&error::const_error::READ_EXACT_EOF));
  }
  return Ok();
}

namespace detail {
// A read of at most PROBE_SIZE bytes through a zeroed stack buffer, appended to `buf`.
template <Reader R>
[[gnu::noinline]] Result<usize> small_probe_read(R& r, Vec<u8>& buf) {
  u8 probe[PROBE_SIZE] = {};
  for (;;) {
    Result<usize> n = read(r, Slice<u8>{probe, PROBE_SIZE});
    if (n.is_ok()) {
      buf.extend_from_slice(Slice<const u8>{probe, n.value()});
      return n;
    }
    if (!n.err().is_interrupted()) return n;
  }
}

// The largest read for a size hint: hint + 1024 rounded up to 8192 (8192 on overflow).
constexpr usize max_read_size_for_hint(usize hint) {
  usize a;
  if (__builtin_add_overflow(hint, usize(1024), &a)) return DEFAULT_BUF_SIZE;
  usize rounded;
  if (__builtin_add_overflow(a, DEFAULT_BUF_SIZE - 1, &rounded)) return DEFAULT_BUF_SIZE;
  return rounded / DEFAULT_BUF_SIZE * DEFAULT_BUF_SIZE;
}
}  // namespace detail

// Appends everything up to end of input; returns the count appended. Reads go straight
// into the vector's spare capacity; the read size starts at 8192 bytes and grows only
// while reads come back full; 32-byte probe reads keep an empty or exactly sized vector
// from being grown just to see the end.
template <Reader R>
Result<usize> default_read_to_end(R& r, Vec<u8>& buf, Option<usize> size_hint) {
  const usize start_len = buf.len();
  const usize start_cap = buf.capacity();
  usize max_read_size = size_hint.is_some() ? detail::max_read_size_for_hint(*size_hint) : DEFAULT_BUF_SIZE;
  usize initialized = 0;  // bytes of the spare capacity already initialised by earlier reads

  if ((size_hint.is_none() || *size_hint == 0) && buf.capacity() - buf.len() < PROBE_SIZE) {
    Result<usize> n = detail::small_probe_read(r, buf);
    if (n.is_err()) return n;
    if (n.value() == 0) return Ok(usize(0));
  }

  usize consecutive_short_reads = 0;
  for (;;) {
    if (buf.len() == buf.capacity() && buf.capacity() == start_cap) {
      Result<usize> n = detail::small_probe_read(r, buf);
      if (n.is_err()) return n;
      if (n.value() == 0) return Ok(buf.len() - start_len);
    }
    if (buf.len() == buf.capacity()) {
      if (buf.try_reserve(PROBE_SIZE).is_err()) return Err(Error::from(ErrorKind::OutOfMemory));
    }

    usize spare = buf.capacity() - buf.len();
    usize buf_len = spare < max_read_size ? spare : max_read_size;
    BorrowedBuf window(buf.as_mut_ptr() + buf.len(), buf_len);
    window.set_init(initialized);
    BorrowedCursor cursor = window.unfilled();
    Result<Unit> res = [&] {
      for (;;) {
        Result<Unit> once = read_buf(r, cursor);
        if (once.is_ok() || !once.err().is_interrupted()) return once;
      }
    }();

    usize bytes_read = cursor.written();
    usize unfilled_but_initialized = window.init_len() - window.len();
    bool was_fully_initialized = window.init_len() == buf_len;
    // The bytes are the vector's before the error is looked at.
    buf.set_len(buf.len() + bytes_read);
    if (res.is_err()) return Err(static_cast<Error&&>(res.err()));
    if (bytes_read == 0) return Ok(buf.len() - start_len);
    initialized = unfilled_but_initialized;

    if (size_hint.is_none()) {
      consecutive_short_reads = bytes_read < buf_len ? consecutive_short_reads + 1 : 0;
      // A reader that initialises its buffer itself and keeps returning short: stop
      // limiting it, the limit only saves zeroing.
      if (!was_fully_initialized && consecutive_short_reads > 1) max_read_size = usize(-1);
      if (buf_len >= max_read_size && bytes_read == buf_len) {
        max_read_size = max_read_size > usize(-1) / 2 ? usize(-1) : max_read_size * 2;
      }
    }
  }
}

// For readers that know how much is left (a file: its size minus its position): room for
// the hint is reserved first (fallibly), then the reads run with it.
template <Reader R>
Result<usize> read_to_end_with_size_hint(R& r, Vec<u8>& buf, Option<usize> size_hint) {
  if (size_hint.is_some() && buf.try_reserve(*size_hint).is_err()) {
    return Err(Error::from(ErrorKind::OutOfMemory));
  }
  return default_read_to_end(r, buf, size_hint);
}

template <Reader R>
Result<usize> read_to_end(R& r, Vec<u8>& buf) {
  if constexpr (requires { r.read_to_end(buf); }) {
    return r.read_to_end(buf);
  } else {
    return default_read_to_end(r, buf, None);
  }
}

namespace detail {
// True when no byte has its high bit set: such bytes are UTF-8 without further checks.
inline bool all_ascii(Slice<const u8> b) {
  usize i = 0;
  for (; i + 4 <= b.len; i += 4) {
    u32 w;
    __builtin_memcpy(&w, b.ptr + i, 4);
    if ((w & 0x80808080u) != 0) return false;
  }
  for (; i < b.len; ++i) {
    if (b.ptr[i] & 0x80) return false;
  }
  return true;
}
}  // namespace detail

// Runs a byte operation on the string's own bytes, then checks only the bytes it added.
// Invalid ones are taken off again, and the result is the operation's own error if it
// failed, else "stream did not contain valid UTF-8"; valid ones keep the operation's result.
template <class Op>
Result<usize> append_to_string(alloc::string::String& s, Op&& op) {
  usize old_len = s.len();
  Vec<u8>& bytes = s.as_mut_vec();
  Result<usize> r = op(bytes);
  Slice<const u8> added{bytes.as_ptr() + old_len, bytes.len() - old_len};
  if (!detail::all_ascii(added) && core::str::converts::from_utf8(added).is_err()) {
    bytes.truncate(old_len);
    if (r.is_err()) return r;
    return Err(Error::from_static(&error::const_error::INVALID_UTF8));
  }
  return r;
}

template <Reader R>
Result<usize> default_read_to_string(R& r, alloc::string::String& s, Option<usize> size_hint) {
  return append_to_string(s, [&](Vec<u8>& bytes) { return default_read_to_end(r, bytes, size_hint); });
}

template <Reader R>
Result<usize> read_to_string(R& r, alloc::string::String& s) {
  if constexpr (requires { r.read_to_string(s); }) {
    return r.read_to_string(s);
  } else {
    return append_to_string(s, [&](Vec<u8>& bytes) { return read_to_end(r, bytes); });
  }
}

}  // namespace quon::std::io::read
