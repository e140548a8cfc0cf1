// The `Write` interface and its provided operations, shared by every writer.
//
// A writer is any type with `io::Result<usize> write(Slice<const u8>)` and
// `io::Result<Unit> flush()`; it may add `write_vectored` (with `is_write_vectored()`),
// `write_all` or `write_fmt` of its own. `Vec<u8>` is a writer too (appends everything,
// never short). The free functions use a writer's own operation where it has one and the
// default algorithm otherwise. Whole writes retry interruptions and treat 0 as the
// "failed to write whole buffer" error. A writer that reports more bytes than it was given
// breaks its contract and panics here.
//
//   io::Result<Unit> r = write::write_all(out, bytes);
//   Args<"{} items\n"> m{arg(&n, display_usize)};   write::write_fmt(out, m.get());
#pragma once

#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/fmt/write.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/io/error/const_error.h"
#include "std/sys/io/io_slice/iovec.h"

namespace quon::std::io::write {

using sys::io::io_slice::iovec::IoSlice;

// A writer claimed n bytes of len.
[[noreturn, gnu::cold]] QUON_EXPORT void write_beyond_buffer(usize n, usize len);
// Formatting failed although the writer did not.
[[noreturn, gnu::cold]] QUON_EXPORT void formatter_error_without_io_error();

template <class W>
concept Writer = requires(W& w, Slice<const u8> buf) {
  { w.write(buf) } -> ::std::same_as<Result<usize>>;
};

// `Vec<u8>` as a writer.
inline Result<usize> vec_write(Vec<u8>& v, Slice<const u8> buf) {
  v.extend_from_slice(buf);
  return Ok(buf.len);
}
inline Result<usize> vec_write_vectored(Vec<u8>& v, Slice<IoSlice> bufs) {
  // A saturated total is more than a vector can hold: the reservation refuses it.
  usize total = sys::io::io_slice::iovec::total_len(bufs);
  v.reserve(total);
  for (const IoSlice& b : bufs) v.extend_from_slice(b.as_slice());
  return Ok(total);
}

// One write call whose count is checked against the data.
template <class W>
Result<usize> write(W& w, Slice<const u8> buf) {
  if constexpr (::std::is_same_v<W, Vec<u8>>) {
    return vec_write(w, buf);
  } else {
    Result<usize> n = w.write(buf);
    if (n.is_ok() && __builtin_expect(n.value() > buf.len, 0)) write_beyond_buffer(n.value(), buf.len);
    return n;
  }
}

template <class W>
Result<Unit> flush(W& w) {
  if constexpr (::std::is_same_v<W, Vec<u8>>) {
    return Ok();
  } else {
    return w.flush();
  }
}

template <class W>
constexpr bool is_write_vectored(W& w) {
  if constexpr (::std::is_same_v<W, Vec<u8>>) {
    return true;
  } else if constexpr (requires { w.is_write_vectored(); }) {
    return w.is_write_vectored();
  } else {
    return false;
  }
}

// The writer's own vectored write, or `write` of the first non-empty slice.
template <class W>
Result<usize> write_vectored(W& w, Slice<IoSlice> bufs) {
  usize total = sys::io::io_slice::iovec::total_len(bufs);
  if constexpr (::std::is_same_v<W, Vec<u8>>) {
    return vec_write_vectored(w, bufs);
  } else if constexpr (requires { w.write_vectored(bufs); }) {
    Result<usize> n = w.write_vectored(bufs);
    if (n.is_ok() && __builtin_expect(n.value() > total, 0)) write_beyond_buffer(n.value(), total);
    return n;
  } else {
    for (const IoSlice& b : bufs) {
      if (b.len != 0) return write(w, b.as_slice());
    }
    return write(w, Slice<const u8>{nullptr, 0});
  }
}

template <class W>
Result<Unit> default_write_all(W& w, Slice<const u8> buf) {
  while (!buf.is_empty()) {
    Result<usize> n = write(w, buf);
    if (n.is_err()) {
      if (n.err().is_interrupted()) continue;
      return Err(static_cast<Error&&>(n.err()));
    }
    if (n.value() == 0) return Err(Error::from_static(&error::const_error::WRITE_ALL_EOF));
    buf = buf.sub(n.value(), buf.len);
  }
  return Ok();
}

template <class W>
Result<Unit> write_all(W& w, Slice<const u8> buf) {
  if constexpr (::std::is_same_v<W, Vec<u8>>) {
    w.extend_from_slice(buf);
    return Ok();
  } else if constexpr (requires { w.write_all(buf); }) {
    return w.write_all(buf);
  } else {
    return default_write_all(w, buf);
  }
}

// Writes every slice in order; the view is consumed (advanced) as bytes go out.
template <class W>
Result<Unit> write_all_vectored(W& w, Slice<IoSlice> bufs) {
  usize skip = 0;
  while (skip < bufs.len && bufs[skip].len == 0) ++skip;
  bufs = bufs.sub(skip, bufs.len);
  while (!bufs.is_empty()) {
    Result<usize> n = write_vectored(w, bufs);
    if (n.is_err()) {
      if (n.err().is_interrupted()) continue;
      return Err(static_cast<Error&&>(n.err()));
    }
    if (n.value() == 0) return Err(Error::from_static(&error::const_error::WRITE_ALL_EOF));
    sys::io::io_slice::iovec::advance_slices(bufs, n.value());
  }
  return Ok();
}

namespace detail {
// The text sink between the formatting engine and a writer: `write_all` each piece and
// keep the first I/O error that stops formatting.
template <class W>
struct Adapter {
  W* inner;
  Option<Error> error;

  core::fmt::Result write_str(Str s) {
    Result<Unit> r = write_all(*inner, Slice<const u8>{s.bytes(), s.len});
    if (r.is_ok()) return core::fmt::Result::Ok;
    error.emplace(static_cast<Error&&>(r.err()));
    return core::fmt::Result::Err;
  }
};
}  // namespace detail

template <class W>
Result<Unit> default_write_fmt(W& w, const core::fmt::Arguments* args) {
  detail::Adapter<W> out{&w, None};
  if (core::fmt::write(core::fmt::as_write(out), args) == core::fmt::Result::Ok) return Ok();
  if (out.error.is_some()) return Err(static_cast<Error&&>(*out.error));
  formatter_error_without_io_error();
}

template <class W>
Result<Unit> write_fmt(W& w, const core::fmt::Arguments* args) {
  if constexpr (requires { w.write_fmt(args); }) {
    return w.write_fmt(args);
  } else {
    return default_write_fmt(w, args);
  }
}

}  // namespace quon::std::io::write
