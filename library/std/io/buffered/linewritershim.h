// `LineWriterShim<W>`: the line policy of `LineWriter`, as a short-lived view of its
// `BufWriter`: every completed line is pushed out at once, the rest is buffered.
//
// A write with newlines first flushes what is buffered, then makes exactly one write call
// on the writer with the completed lines and buffers (as much as fits of) the rest; a write
// without one is buffered, after first flushing a buffer that itself ends a line.
// `write_all` hands old buffered data and the new lines to the writer in one flush.
//
//   LineWriterShim<W> shim{bufwriter};
//   shim.write_all(bytes);
#pragma once

#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/slice/memchr.h"
#include "core/types.h"
#include "std/io/buffered/bufwriter.h"
#include "std/io/error.h"
#include "std/io/write.h"
#include "std/sys/io/io_slice/iovec.h"

namespace quon::std::io::buffered::linewritershim {

using bufwriter::BufWriter;
using write::IoSlice;

namespace detail {
// Index of the last '\n' in data, or -1. A formatted line arrives as a few pieces, the
// longer ones without a newline, so those are scanned a vector at a time and the short
// ones (the "\n" piece) inline.
inline isize last_newline(Slice<const u8> data) {
  if (data.len >= core::slice::memchr::INLINE_SCAN) {
    Option<usize> at = core::slice::memchr::memrchr('\n', data);
    return at.is_some() ? isize(*at) : -1;
  }
  for (usize i = data.len; i > 0; --i) {
    if (data.ptr[i - 1] == '\n') return isize(i - 1);
  }
  return -1;
}
}  // namespace detail

template <class W>
class LineWriterShim {
 public:
  explicit LineWriterShim(BufWriter<W>& buffer) : buffer_(buffer) {}

  Result<usize> write(Slice<const u8> data) {
    isize nl = detail::last_newline(data);
    if (nl < 0) {
      Result<Unit> f = flush_if_completed_line();
      if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
      return buffer_.write(data);
    }
    Slice<const u8> lines = data.sub(0, usize(nl) + 1);
    Result<Unit> f = buffer_.flush_buf();
    if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
    // The buffer is empty now, so the writer is called directly.
    Result<usize> r = write::write(buffer_.get_mut(), lines);
    if (r.is_err()) return r;
    usize flushed = r.value();
    if (flushed == 0) return Ok(usize(0));

    Slice<const u8> tail;
    if (flushed >= lines.len) {
      tail = data.sub(flushed, data.len);
      if (tail.len >= buffer_.capacity()) return Ok(flushed);
    } else if (lines.len - flushed <= buffer_.capacity()) {
      tail = lines.sub(flushed, lines.len);
    } else {
      Slice<const u8> scan = lines.sub(flushed, flushed + buffer_.capacity());
      isize last = detail::last_newline(scan);
      tail = last < 0 ? scan : scan.sub(0, usize(last) + 1);
    }
    return Ok(flushed + buffer_.write_to_buf(tail));
  }

  Result<Unit> write_all(Slice<const u8> data) {
    isize nl = detail::last_newline(data);
    if (nl < 0) {
      Result<Unit> f = flush_if_completed_line();
      if (f.is_err()) return f;
      return buffer_.write_all(data);
    }
    Slice<const u8> lines = data.sub(0, usize(nl) + 1);
    Slice<const u8> tail = data.sub(usize(nl) + 1, data.len);
    if (buffer_.buffer().is_empty()) {
      Result<Unit> w = write::write_all(buffer_.get_mut(), lines);
      if (w.is_err()) return w;
    } else {
      Result<Unit> w = buffer_.write_all(lines);
      if (w.is_err()) return w;
      Result<Unit> f = buffer_.flush_buf();
      if (f.is_err()) return f;
    }
    return buffer_.write_all(tail);
  }

  Result<usize> write_vectored(Slice<IoSlice> bufs) {
    if (!write::is_write_vectored(buffer_.get_mut())) {
      for (const IoSlice& b : bufs) {
        if (b.len != 0) return write(b.as_slice());
      }
      return Ok(usize(0));
    }
    usize last = bufs.len;
    for (usize i = bufs.len; i > 0; --i) {
      if (detail::last_newline(bufs[i - 1].as_slice()) >= 0) {
        last = i - 1;
        break;
      }
    }
    if (last == bufs.len) {
      Result<Unit> f = flush_if_completed_line();
      if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
      return buffer_.write_vectored(bufs);
    }
    Result<Unit> f = buffer_.flush_buf();
    if (f.is_err()) return Err(static_cast<Error&&>(f.err()));
    Slice<IoSlice> lines = bufs.sub(0, last + 1);
    Result<usize> r = write::write_vectored(buffer_.get_mut(), lines);
    if (r.is_err()) return r;
    usize flushed = r.value();
    if (flushed == 0) return Ok(usize(0));
    usize lines_len = sys::io::io_slice::iovec::total_len(lines);
    if (flushed < lines_len) return Ok(flushed);
    usize buffered = 0;
    for (usize i = last + 1; i < bufs.len; ++i) {
      if (bufs[i].len == 0) continue;
      usize n = buffer_.write_to_buf(bufs[i].as_slice());
      if (n == 0) break;
      buffered += n;
    }
    return Ok(flushed + buffered);
  }

  Result<Unit> flush() { return buffer_.flush(); }

 private:
  Result<Unit> flush_if_completed_line() {
    Slice<const u8> b = buffer_.buffer();
    if (!b.is_empty() && b.ptr[b.len - 1] == '\n') return buffer_.flush_buf();
    return Ok();
  }

  BufWriter<W>& buffer_;
};

}  // namespace quon::std::io::buffered::linewritershim
