// `Cursor<T>`: an in-memory buffer with a 64-bit position, read and written like a file.
//
// T is a byte slice (`Slice<const u8>`: read only; `Slice<u8>`: writes overwrite in place
// and never grow; a write that reaches the end is short, one at or past it writes nothing
// and leaves the position) or a `Vec<u8>` (writes past the end grow it, zero-filling any
// gap). Reads start at min(position, length).
//
// Seeking sets the position anywhere from 0 to the largest 64-bit value, past the end
// included; a target before 0 or beyond that is an `InvalidInput` error and leaves the
// position alone. A vector cursor whose position lies beyond what a vector can hold on
// this platform refuses writes with `InvalidInput` instead of growing.
//
//   io::cursor::Cursor<Slice<const u8>> c{Slice<const u8>{data, n}};
//   read::read_exact(c, Slice<u8>{hdr, 4});   c.position() == 4
#pragma once

#include <type_traits>

#include "alloc/vec.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/io/error/const_error.h"
#include "std/io/seek.h"

namespace quon::std::io::cursor {

template <class T>
class Cursor {
 public:
  explicit Cursor(T inner) : inner_(static_cast<T&&>(inner)), pos_(0) {}

  u64 position() const { return pos_; }
  void set_position(u64 pos) { pos_ = pos; }
  T& get_mut() { return inner_; }
  const T& get_ref() const { return inner_; }
  T into_inner() { return static_cast<T&&>(inner_); }

  // The bytes from the position on (empty past the end).
  Slice<const u8> remaining_slice() const {
    Slice<const u8> all = bytes();
    usize start = pos_ < all.len ? usize(pos_) : all.len;
    return all.sub(start, all.len);
  }

  Result<usize> read(Slice<u8> buf) {
    Slice<const u8> rest = remaining_slice();
    usize n = rest.len < buf.len ? rest.len : buf.len;
    if (n == 1) {
      buf.ptr[0] = rest.ptr[0];
    } else if (n != 0) {
      __builtin_memcpy(buf.ptr, rest.ptr, n);
    }
    pos_ += n;
    return Ok(n);
  }
  Result<Unit> read_exact(Slice<u8> buf) {
    Slice<const u8> rest = remaining_slice();
    if (rest.len < buf.len) {
      pos_ += rest.len;
      return Err(Error::from_static(&error::const_error::READ_EXACT_EOF));
    }
    if (buf.len != 0) __builtin_memcpy(buf.ptr, rest.ptr, buf.len);
    pos_ += buf.len;
    return Ok();
  }

  // Start moves to its offset; End and Current by theirs from the length or the position.
  Result<u64> seek(seek::SeekFrom to) {
    if (to.kind == seek::SeekFrom::Kind::Start) {
      pos_ = to.start();
      return Ok(pos_);
    }
    u64 base = to.kind == seek::SeekFrom::Kind::End ? u64(bytes().len) : pos_;
    i64 by = to.relative();
    u64 target;
    if (by >= 0) {
      if (__builtin_add_overflow(base, u64(by), &target)) {
        return Err(Error::from_static(&error::const_error::CURSOR_SEEK_OVERFLOW));
      }
    } else {
      u64 back = ~u64(by) + 1;  // the magnitude, exact for the most negative offset too
      if (back > base) return Err(Error::from_static(&error::const_error::CURSOR_SEEK_NEGATIVE));
      target = base - back;
    }
    pos_ = target;
    return Ok(pos_);
  }
  Result<u64> stream_position() { return Ok(pos_); }
  Result<u64> stream_len() { return Ok(u64(bytes().len)); }

  Result<usize> write(Slice<const u8> data) requires(!::std::is_same_v<T, Slice<const u8>>) {
    if constexpr (::std::is_same_v<T, Vec<u8>>) {
      // The position is 64 bits, a vector's length 32: refuse rather than write at the
      // position's low half.
      if (pos_ > u64(usize(-1))) return Err(Error::from_static(&error::const_error::CURSOR_BEYOND_VEC));
      usize pos = usize(pos_);
      if (pos > inner_.len()) {
        usize gap = pos - inner_.len();
        inner_.reserve(gap + data.len);
        __builtin_memset(inner_.as_mut_ptr() + inner_.len(), 0, gap);
        inner_.set_len(pos);
      }
      usize overlap = inner_.len() - pos < data.len ? inner_.len() - pos : data.len;
      if (overlap != 0) __builtin_memcpy(inner_.as_mut_ptr() + pos, data.ptr, overlap);
      inner_.extend_from_slice(data.sub(overlap, data.len));
      pos_ += data.len;
      return Ok(data.len);
    } else {
      usize start = pos_ < inner_.len ? usize(pos_) : inner_.len;
      usize room = inner_.len - start;
      usize n = room < data.len ? room : data.len;
      if (n != 0) __builtin_memcpy(inner_.ptr + start, data.ptr, n);
      // Past the end nothing is copied and the position stays where it was set.
      pos_ += n;
      return Ok(n);
    }
  }
  Result<Unit> write_all(Slice<const u8> data) requires(!::std::is_same_v<T, Slice<const u8>>) {
    Result<usize> n = write(data);
    if (n.is_err()) return Err(static_cast<Error&&>(n.err()));
    if (n.value() < data.len) return Err(Error::from_static(&error::const_error::WRITE_ALL_EOF));
    return Ok();
  }
  Result<Unit> flush() { return Ok(); }

 private:
  Slice<const u8> bytes() const {
    if constexpr (::std::is_same_v<T, Vec<u8>>) {
      return inner_.as_slice();
    } else {
      return Slice<const u8>{inner_.ptr, inner_.len};
    }
  }

  T inner_;
  u64 pos_;
};

}  // namespace quon::std::io::cursor
