// `BufReader<R>`: a fixed-capacity buffer in front of a reader, with the line-oriented
// operations (`fill_buf`/`consume`, `read_until`, `read_line`, `split`, `lines`).
//
// The storage is allocated once and never zeroed: `initialized` remembers how much of it
// has ever been written, and the reader is told so. Invariant: pos <= filled <=
// initialized <= capacity; the unread bytes are [pos, filled). `fill_buf` makes one read
// call only when nothing is unread; a read into a destination at least the capacity long
// with nothing unread bypasses the buffer. Unread bytes are lost when the reader is
// destroyed or unwrapped.
//
// Seeking keeps one rule on every path, failures included: the reader's logical position
// is the inner position minus the unread bytes. `seek` therefore moves the inner reader by
// the requested offset less the unread count and then discards the buffer (a failed seek
// leaves both alone); `seek_relative` only moves `pos` when the target lies in the bytes
// already in the storage.
//
//   BufReader<PipeReader> in(static_cast<PipeReader&&>(r));
//   Vec<u8> line;   in.read_until('\n', line);
#pragma once

#include "alloc/alloc.h"
#include "alloc/string.h"
#include "alloc/vec.h"
#include "core/io/borrowed_buf.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/export.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/io/error/const_error.h"
#include "std/io/read.h"
#include "std/io/seek.h"
#include "std/io/write.h"
#include "std/sys/io/io_slice/iovec.h"

namespace quon::std::io::buffered::bufreader {

using core::io::BorrowedBuf;
using core::io::BorrowedCursor;
using read::DEFAULT_BUF_SIZE;
using read::IoSliceMut;
using seek::SeekFrom;

// The inner reader stands at `inner`, fewer bytes than are still unread in the buffer.
[[noreturn, gnu::cold]] QUON_EXPORT void position_before_buffer(u64 inner, usize unread);

// The storage of a BufReader and its three counters.
class Buffer {
 public:
  explicit Buffer(usize capacity)
      : buf_(capacity == 0 ? reinterpret_cast<u8*>(1) : static_cast<u8*>(alloc::alloc::exchange_malloc(capacity, 1))),
        cap_(capacity), pos_(0), filled_(0), initialized_(0) {}
  Buffer(Buffer&& o) noexcept : buf_(o.buf_), cap_(o.cap_), pos_(o.pos_), filled_(o.filled_), initialized_(o.initialized_) {
    o.cap_ = 0;
    o.buf_ = reinterpret_cast<u8*>(1);
    o.pos_ = o.filled_ = o.initialized_ = 0;
  }
  Buffer(const Buffer&) = delete;
  ~Buffer() {
    if (cap_ != 0) __quon_dealloc(buf_, cap_, 1);
  }

  usize capacity() const { return cap_; }
  usize pos() const { return pos_; }
  usize filled() const { return filled_; }
  usize initialized() const { return initialized_; }
  Slice<const u8> buffer() const { return Slice<const u8>{buf_ + pos_, filled_ - pos_}; }
  void consume(usize n) { pos_ = pos_ + n < filled_ ? pos_ + n : filled_; }
  // Steps back over n bytes already consumed; n <= pos.
  void unconsume(usize n) { pos_ -= n; }
  void discard() { pos_ = filled_ = 0; }
  // Moves the unread bytes to the front of the storage.
  void backshift() {
    usize n = filled_ - pos_;
    if (n != 0 && pos_ != 0) __builtin_memmove(buf_, buf_ + pos_, n);
    filled_ = n;
    pos_ = 0;
  }

  // One read into the whole storage when nothing is unread.
  template <class R>
  Result<Slice<const u8>> fill_buf(R& r) {
    if (pos_ >= filled_) {
      BorrowedBuf window(buf_, cap_);
      window.set_init(initialized_);
      BorrowedCursor cursor = window.unfilled();
      Result<Unit> res = read::read_buf(r, cursor);
      pos_ = 0;
      filled_ = window.len();
      if (window.init_len() > initialized_) initialized_ = window.init_len();
      if (res.is_err()) {
        filled_ = 0;
        return Err(static_cast<Error&&>(res.err()));
      }
    }
    return Ok(buffer());
  }

  // Reads behind the unread bytes until at least n are unread or input ends.
  template <class R>
  Result<Unit> read_more_behind(R& r, usize n) {
    backshift();
    while (filled_ < n) {
      BorrowedBuf window(buf_ + filled_, cap_ - filled_);
      window.set_init(initialized_ > filled_ ? initialized_ - filled_ : 0);
      BorrowedCursor cursor = window.unfilled();
      Result<Unit> res = read::read_buf(r, cursor);
      if (filled_ + window.init_len() > initialized_) initialized_ = filled_ + window.init_len();
      filled_ += window.len();
      if (res.is_err()) {
        if (res.err().is_interrupted()) continue;
        return res;
      }
      if (window.len() == 0) break;
    }
    return Ok();
  }

 private:
  u8* buf_;
  usize cap_;
  usize pos_;
  usize filled_;
  usize initialized_;
};

namespace detail {
// The next line of a line reader (anything with `read_line`), without its "\n" or "\r\n";
// None at the end of input.
template <class R>
Option<Result<alloc::string::String>> next_line(R& r) {
  alloc::string::String line;
  Result<usize> n = r.read_line(line);
  if (n.is_err()) return Option<Result<alloc::string::String>>(Err(static_cast<Error&&>(n.err())));
  if (n.value() == 0) return None;
  Str t = line.as_str();
  if (t.len != 0 && t[t.len - 1] == '\n') {
    usize cut = t.len - 1;
    if (cut != 0 && t[cut - 1] == '\r') --cut;
    line.truncate(cut);
  }
  return Option<Result<alloc::string::String>>(Ok(static_cast<alloc::string::String&&>(line)));
}
}  // namespace detail

template <class R>
class BufReader {
 public:
  explicit BufReader(R inner) : BufReader(DEFAULT_BUF_SIZE, static_cast<R&&>(inner)) {}
  BufReader(usize capacity, R inner) : inner_(static_cast<R&&>(inner)), buf_(capacity) {}

  const R& get_ref() const { return inner_; }
  R& get_mut() { return inner_; }
  Slice<const u8> buffer() const { return buf_.buffer(); }
  usize capacity() const { return buf_.capacity(); }
  R into_inner() { return static_cast<R&&>(inner_); }
  // The descriptor beneath, for copies the kernel makes; `drain_to` first.
  i32 as_raw_fd() const requires requires(const R& r) { r.as_raw_fd(); } { return inner_.as_raw_fd(); }
  // Hands the unread bytes to a writer and empties the buffer; the count handed over.
  template <class W>
  Result<usize> drain_to(W& w) {
    Slice<const u8> b = buf_.buffer();
    Result<Unit> r = write::write_all(w, b);
    if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
    buf_.discard();
    return Ok(b.len);
  }

  Result<Slice<const u8>> fill_buf() { return buf_.fill_buf(inner_); }
  void consume(usize n) { buf_.consume(n); }

  // Seeks the inner reader and discards the buffer, even when the target lies inside it.
  // A move relative to the current position is taken from where the caller stands, the
  // unread bytes before the inner position; when subtracting them would overflow, the
  // inner reader first steps back over them and then moves by the offset itself.
  Result<u64> seek(SeekFrom to) requires seek::Seeker<R> {
    Result<u64> r = seek_inner(to);
    if (r.is_ok()) buf_.discard();
    return r;
  }

  // Moves by `offset` from the caller's position: inside the stored bytes [0, filled) only
  // `pos` moves; elsewhere it is a `seek`.
  Result<Unit> seek_relative(i64 offset) requires seek::Seeker<R> {
    usize pos = buf_.pos();
    if (offset < 0) {
      u64 back = ~u64(offset) + 1;
      if (back <= pos) {
        buf_.unconsume(usize(back));
        return Ok();
      }
    } else if (u64(offset) <= buf_.filled() - pos) {
      buf_.consume(usize(offset));
      return Ok();
    }
    Result<u64> r = seek(SeekFrom::Current(offset));
    if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
    return Ok();
  }

  // The caller's position: the inner position less the unread bytes. An inner position
  // smaller than that count is a broken reader and panics.
  Result<u64> stream_position() requires seek::Seeker<R> {
    usize unread = buf_.filled() - buf_.pos();
    Result<u64> inner = seek::stream_position(inner_);
    if (inner.is_err()) return inner;
    if (inner.value() < unread) position_before_buffer(inner.value(), unread);
    return Ok(inner.value() - unread);
  }

  // Up to n (at most the capacity) bytes ahead, without consuming them.
  Result<Slice<const u8>> peek(usize n) {
    if (n > capacity()) n = capacity();
    if (buf_.buffer().len < n) {
      Result<Unit> r = buf_.read_more_behind(inner_, n);
      if (r.is_err()) return Err(static_cast<Error&&>(r.err()));
    }
    Slice<const u8> b = buf_.buffer();
    return Ok(Slice<const u8>{b.ptr, b.len < n ? b.len : n});
  }

  Result<usize> read(Slice<u8> dst) {
    if (buf_.pos() == buf_.filled() && dst.len >= capacity()) {
      buf_.discard();
      return read::read(inner_, dst);
    }
    Result<Slice<const u8>> avail = fill_buf();
    if (avail.is_err()) return Err(static_cast<Error&&>(avail.err()));
    Slice<const u8> a = avail.value();
    usize n = a.len < dst.len ? a.len : dst.len;
    if (n == 1) {
      dst.ptr[0] = a.ptr[0];
    } else if (n != 0) {
      __builtin_memcpy(dst.ptr, a.ptr, n);
    }
    consume(n);
    return Ok(n);
  }

  Result<Unit> read_buf(BorrowedCursor& cursor) {
    if (buf_.pos() == buf_.filled() && cursor.capacity() >= capacity()) {
      buf_.discard();
      return read::read_buf(inner_, cursor);
    }
    Result<Slice<const u8>> avail = fill_buf();
    if (avail.is_err()) return Err(static_cast<Error&&>(avail.err()));
    Slice<const u8> a = avail.value();
    usize n = a.len < cursor.capacity() ? a.len : cursor.capacity();
    cursor.append(Slice<const u8>{a.ptr, n});
    consume(n);
    return Ok();
  }

  // The bypass rule over the slices' total length; served from the buffer, the unread bytes
  // fill the slices in order.
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) {
    usize total = sys::io::io_slice::iovec::total_len(bufs);
    if (buf_.pos() == buf_.filled() && total >= capacity()) {
      buf_.discard();
      if constexpr (requires { inner_.read_vectored(bufs); }) {
        return inner_.read_vectored(bufs);
      } else {
        return read::default_read_vectored(inner_, bufs);
      }
    }
    Result<Slice<const u8>> avail = fill_buf();
    if (avail.is_err()) return Err(static_cast<Error&&>(avail.err()));
    Slice<const u8> a = avail.value();
    usize copied = 0;
    for (IoSliceMut& b : bufs) {
      if (copied == a.len) break;
      usize n = a.len - copied < b.len ? a.len - copied : b.len;
      if (n != 0) __builtin_memcpy(b.base, a.ptr + copied, n);
      copied += n;
    }
    consume(copied);
    return Ok(copied);
  }

  Result<Unit> read_exact(Slice<u8> dst) {
    Slice<const u8> b = buf_.buffer();
    if (b.len >= dst.len) {
      if (dst.len != 0) __builtin_memcpy(dst.ptr, b.ptr, dst.len);
      consume(dst.len);
      return Ok();
    }
    return read::default_read_exact(*this, dst);
  }

  Result<usize> read_to_end(Vec<u8>& v) {
    Slice<const u8> b = buf_.buffer();
    usize n = b.len;
    if (n != 0) {
      if (v.try_reserve(n).is_err()) return Err(Error::from(ErrorKind::OutOfMemory));
      v.extend_from_slice(b);
    }
    buf_.discard();
    Result<usize> rest = read::read_to_end(inner_, v);
    if (rest.is_err()) return rest;
    return Ok(n + rest.value());
  }

  // Appends up to and including the next `delim` (or to end of input); the count appended.
  // Bytes appended before an error stay appended.
  Result<usize> read_until(u8 delim, Vec<u8>& v) {
    usize total = 0;
    for (;;) {
      Result<Slice<const u8>> avail = [&] {
        for (;;) {
          Result<Slice<const u8>> a = fill_buf();
          if (a.is_ok() || !a.err().is_interrupted()) return a;
        }
      }();
      if (avail.is_err()) return Err(static_cast<Error&&>(avail.err()));
      Slice<const u8> a = avail.value();
      const void* hit = a.len == 0 ? nullptr : __builtin_memchr(a.ptr, delim, a.len);
      if (hit != nullptr) {
        usize used = usize(static_cast<const u8*>(hit) - a.ptr) + 1;
        v.extend_from_slice(Slice<const u8>{a.ptr, used});
        consume(used);
        return Ok(total + used);
      }
      v.extend_from_slice(a);
      consume(a.len);
      total += a.len;
      if (a.len == 0) return Ok(total);
    }
  }

  // Everything to the end as text, appended to the string's own bytes and checked where
  // it was added, as a plain reader's `read_to_string` does: invalid text is taken off
  // again; a read error keeps the valid text read before it (the buffered bytes included).
  Result<usize> read_to_string(alloc::string::String& s) {
    return read::append_to_string(s, [&](Vec<u8>& bytes) { return read_to_end(bytes); });
  }

  // Appends the next line with its newline (none at end of input); invalid UTF-8 leaves
  // the string as it was.
  Result<usize> read_line(alloc::string::String& s) {
    return read::append_to_string(s, [&](Vec<u8>& bytes) { return read_until('\n', bytes); });
  }

  // Each line without its newline (and without a carriage return right before it).
  class Lines {
   public:
    explicit Lines(BufReader* r) : r_(r) {}
    // None at end of input; otherwise the next line or the error that stopped it.
    Option<Result<alloc::string::String>> next() {
      return detail::next_line(*r_);
    }

   private:
    BufReader* r_;
  };
  Lines lines() { return Lines(this); }

  // The pieces between `delim` bytes, without the delimiter.
  class Split {
   public:
    Split(BufReader* r, u8 delim) : r_(r), delim_(delim) {}
    // None at end of input; otherwise the next piece or the error that stopped it.
    Option<Result<Vec<u8>>> next() {
      Vec<u8> piece;
      Result<usize> n = r_->read_until(delim_, piece);
      if (n.is_err()) return Option<Result<Vec<u8>>>(Err(static_cast<Error&&>(n.err())));
      if (n.value() == 0) return None;
      if (piece.as_slice()[piece.len() - 1] == delim_) piece.truncate(piece.len() - 1);
      return Option<Result<Vec<u8>>>(Ok(static_cast<Vec<u8>&&>(piece)));
    }

   private:
    BufReader* r_;
    u8 delim_;
  };
  Split split(u8 delim) { return Split(this, delim); }

 private:
  // The inner seek that lands where the caller's seek means.
  Result<u64> seek_inner(SeekFrom to) {
    if (to.kind != SeekFrom::Kind::Current) return inner_.seek(to);
    i64 unread = i64(buf_.filled() - buf_.pos());
    i64 by;
    if (!__builtin_sub_overflow(to.relative(), unread, &by)) return inner_.seek(SeekFrom::Current(by));
    Result<u64> back = inner_.seek(SeekFrom::Current(-unread));
    if (back.is_err()) return back;
    buf_.discard();
    return inner_.seek(to);
  }

  R inner_;
  Buffer buf_;
};

}  // namespace quon::std::io::buffered::bufreader
