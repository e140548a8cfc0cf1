// `BufWriter<W>`: a fixed-capacity buffer in front of a writer, so that many small writes
// become few calls on the writer.
//
// Writes shorter than the spare capacity are a copy and nothing else; a write that does not
// fit first flushes what is buffered, and one at least as large as the capacity goes
// straight to the writer without being copied. The buffer never grows. `panicked` is set
// exactly while a call into the writer is in progress: if the writer panics it stays set,
// the writer is not flushed again on destruction, and `into_parts` hands the bytes out as
// `WriterPanicked`, since which of them were written can no longer be told. Whatever the
// outcome of a flush (success, error, panic), the bytes the writer accepted are removed from
// the front of the buffer, so a retried flush continues where it stopped and no byte is
// written twice. `seek` writes the buffer out before it moves the writer.
//
//   BufWriter<PipeWriter> out(static_cast<PipeWriter&&>(w));
//   write::write_all(out, bytes);   out.flush();
#pragma once

#include <utility>

#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/io/error/const_error.h"
#include "std/io/read.h"
#include "std/io/seek.h"
#include "std/io/write.h"
#include "std/sys/io/io_slice/iovec.h"

namespace quon::std::io::buffered::bufwriter {

using read::DEFAULT_BUF_SIZE;
using write::IoSlice;

// The bytes of a BufWriter whose writer panicked while writing them.
struct WriterPanicked {
  Vec<u8> buf;
  Vec<u8> into_inner() { return static_cast<Vec<u8>&&>(buf); }
};
// "BufWriter inner writer panicked, what data remains unwritten is not known"
QUON_EXPORT core::fmt::Result display_writer_panicked(const void* self, core::fmt::Formatter* f);
// "WriterPanicked { buffer: <buffered>/<capacity> }"
QUON_EXPORT core::fmt::Result debug_writer_panicked(const void* self, core::fmt::Formatter* f);

// A failed `into_inner`: the writer (still holding its buffer) and the flush's error.
template <class Writer>
struct IntoInnerError {
  Writer writer;
  Error error;

  const Error& get_error() const { return error; }
  Writer into_inner() { return static_cast<Writer&&>(writer); }
  Error into_error() { return static_cast<Error&&>(error); }
};

template <class W>
class BufWriter {
 public:
  explicit BufWriter(W inner) : BufWriter(DEFAULT_BUF_SIZE, static_cast<W&&>(inner)) {}
  BufWriter(usize capacity, W inner)
      : buf_(Vec<u8>::with_capacity(capacity)), panicked_(false), inner_(static_cast<W&&>(inner)) {}
  BufWriter(BufWriter&&) = default;
  BufWriter(const BufWriter&) = delete;
  BufWriter& operator=(const BufWriter&) = delete;
  // A last flush, unless the writer panicked; its result is ignored.
  ~BufWriter() noexcept(false) {
    if (!panicked_) (void)flush_buf();
  }

  const W& get_ref() const { return inner_; }
  W& get_mut() { return inner_; }
  Slice<const u8> buffer() const { return buf_.as_slice(); }
  usize capacity() const { return buf_.capacity(); }
  usize spare_capacity() const { return buf_.capacity() - buf_.len(); }
  bool panicked() const { return panicked_; }
  // The descriptor beneath, for copies the kernel makes (after a flush).
  i32 as_raw_fd() const requires requires(const W& w) { w.as_raw_fd(); } { return inner_.as_raw_fd(); }

  Result<usize> write(Slice<const u8> data) {
    if (data.len < spare_capacity()) {
      append(data);
      return Ok(data.len);
    }
    return write_cold(data);
  }

  Result<Unit> write_all(Slice<const u8> data) {
    if (data.len < spare_capacity()) {
      append(data);
      return Ok();
    }
    return write_all_cold(data);
  }

  Result<usize> write_vectored(Slice<IoSlice> bufs) {
    if (!write::is_write_vectored(inner_)) {
      // The writer takes one slice at a time: the first non-empty one goes through `write`.
      for (const IoSlice& b : bufs) {
        if (b.len != 0) return write(b.as_slice());
      }
      return Ok(usize(0));
    }
    usize total = 0;
    for (const IoSlice& b : bufs) {
      total = sys::io::io_slice::iovec::add_len(total, b.len);
      if (total > spare_capacity() && !buf_.is_empty()) {
        Result<Unit> f = flush_buf();
        if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
      }
      if (total >= capacity()) {
        panicked_ = true;
        Result<usize> r = write::write_vectored(inner_, bufs);
        panicked_ = false;
        return r;
      }
    }
    for (const IoSlice& b : bufs) append(b.as_slice());
    return Ok(total);
  }
  bool is_write_vectored() { return write::is_write_vectored(inner_); }

  Result<Unit> flush() {
    Result<Unit> f = flush_buf();
    if (f.is_err()) return f;
    return write::flush(inner_);
  }

  // Writes the buffer out first (an error there is returned and nothing is moved), then
  // seeks the writer.
  Result<u64> seek(seek::SeekFrom to) requires seek::Seeker<W> {
    Result<Unit> f = flush_buf();
    if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
    return inner_.seek(to);
  }

  // Writes out the whole buffer; interruptions are retried, 0 is "failed to write the
  // buffered data". The accepted prefix leaves the buffer on every way out.
  Result<Unit> flush_buf() {
    struct Guard {
      Vec<u8>& buf;
      usize written = 0;
      ~Guard() {
        if (written == 0) return;
        usize rest = buf.len() - written;
        if (rest != 0) __builtin_memmove(buf.as_mut_ptr(), buf.as_mut_ptr() + written, rest);
        buf.set_len(rest);
      }
    } g{buf_};
    while (g.written < buf_.len()) {
      panicked_ = true;
      Result<usize> r = write::write(inner_, Slice<const u8>{buf_.as_ptr() + g.written, buf_.len() - g.written});
      panicked_ = false;
      if (r.is_err()) {
        if (r.err().is_interrupted()) continue;
        return Err(static_cast<Error&&>(r.err()));
      }
      if (r.value() == 0) return Err(Error::from_static(&error::const_error::WRITE_BUFFERED_EOF));
      g.written += r.value();
    }
    return Ok();
  }

  // Appends as much of data as fits in the spare capacity; returns how much that was.
  usize write_to_buf(Slice<const u8> data) {
    usize n = data.len < spare_capacity() ? data.len : spare_capacity();
    append(Slice<const u8>{data.ptr, n});
    return n;
  }

  // Flushes, then gives the writer back; a failed flush gives this writer back with the error.
  core::result::Result<W, IntoInnerError<BufWriter>> into_inner() {
    Result<Unit> f = flush_buf();
    if (f.is_err()) {
      return Err(IntoInnerError<BufWriter>{static_cast<BufWriter&&>(*this), static_cast<Error&&>(f.err())});
    }
    return Ok(static_cast<W&&>(inner_));
  }

  // No flush: the writer, and the buffered bytes (or, after a panic in the writer, the bytes
  // as `WriterPanicked`).
  struct Parts {
    W writer;
    core::result::Result<Vec<u8>, WriterPanicked> buffered;
  };
  Parts into_parts() {
    Vec<u8> bytes = static_cast<Vec<u8>&&>(buf_);
    buf_ = Vec<u8>();
    if (panicked_) return Parts{static_cast<W&&>(inner_), Err(WriterPanicked{static_cast<Vec<u8>&&>(bytes)})};
    return Parts{static_cast<W&&>(inner_), Ok(static_cast<Vec<u8>&&>(bytes))};
  }

 private:
  void append(Slice<const u8> data) {
    if (data.len == 0) return;
    __builtin_memcpy(buf_.as_mut_ptr() + buf_.len(), data.ptr, data.len);
    buf_.set_len(buf_.len() + data.len);
  }

  [[gnu::noinline]] Result<usize> write_cold(Slice<const u8> data) {
    if (data.len > spare_capacity()) {
      Result<Unit> f = flush_buf();
      if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
    }
    if (data.len >= capacity()) {
      panicked_ = true;
      Result<usize> r = write::write(inner_, data);
      panicked_ = false;
      return r;
    }
    append(data);
    return Ok(data.len);
  }

  [[gnu::noinline]] Result<Unit> write_all_cold(Slice<const u8> data) {
    if (data.len > spare_capacity()) {
      Result<Unit> f = flush_buf();
      if (f.is_err()) return f;
    }
    if (data.len >= capacity()) {
      panicked_ = true;
      Result<Unit> r = write::write_all(inner_, data);
      panicked_ = false;
      return r;
    }
    append(data);
    return Ok();
  }

  Vec<u8> buf_;
  bool panicked_;
  W inner_;
};

}  // namespace quon::std::io::buffered::bufwriter
