// `BorrowedBuf`: a window on caller storage whose bytes may be uninitialised, and
// `BorrowedCursor`, the handle a reader appends through.
//
// The buffer tracks `filled` (bytes holding data) and `init` (bytes known to be
// initialised) with filled <= init <= capacity, so a reader can be handed storage that is
// never zeroed (the spare capacity of a vector) and readers that do need initialised bytes
// zero only what was never written. A cursor covers the unfilled part; appending n bytes
// raises `filled` by n and `init` to at least `filled`. A reader that claims to have
// appended more than the cursor holds has broken its contract: that panics, it never moves
// `filled` past the storage.
//
//   BorrowedBuf buf(vec.as_mut_ptr() + vec.len(), spare);
//   BorrowedCursor c = buf.unfilled();
//   isize n = ::read(fd, c.as_mut(), c.capacity());   c.advance(n);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::core::io::borrowed_buf {

// "BorrowedBuf { init: .., filled: .., capacity: .. }"
QUON_EXPORT fmt::Result debug_borrowed_buf(const void* b /* BorrowedBuf* */, fmt::Formatter* f);

// A reader reported more bytes than the space it was given.
[[noreturn, gnu::cold]] QUON_EXPORT void advance_beyond_capacity(usize n, usize capacity);

class BorrowedCursor;

class BorrowedBuf {
 public:
  // Storage of `capacity` bytes, none of them known to be initialised.
  BorrowedBuf(u8* storage, usize capacity) : buf_(storage), capacity_(capacity), filled_(0), init_(0) {}
  // Storage whose bytes are all initialised.
  static BorrowedBuf from_init(Slice<u8> s) {
    BorrowedBuf b(s.ptr, s.len);
    b.init_ = s.len;
    return b;
  }

  usize capacity() const { return capacity_; }
  usize len() const { return filled_; }
  usize init_len() const { return init_; }
  Slice<u8> filled() const { return Slice<u8>{buf_, filled_}; }
  // Declares the first n bytes initialised (never lowers the count).
  void set_init(usize n) {
    if (n > init_) init_ = n < capacity_ ? n : capacity_;
  }
  // Forgets the data (the initialised count stays).
  void clear() { filled_ = 0; }

  inline BorrowedCursor unfilled();

 private:
  u8* buf_;
  usize capacity_;
  usize filled_;
  usize init_;

  friend class BorrowedCursor;
};

class BorrowedCursor {
 public:
  explicit BorrowedCursor(BorrowedBuf* b) : buf_(b), start_(b->filled_) {}

  // Space left to append into.
  usize capacity() const { return buf_->capacity_ - buf_->filled_; }
  // Bytes appended through this cursor.
  usize written() const { return buf_->filled_ - start_; }
  // The unfilled part that is already initialised.
  Slice<u8> init_ref() const { return Slice<u8>{buf_->buf_ + buf_->filled_, buf_->init_ - buf_->filled_}; }
  // Start of the unfilled part (possibly uninitialised).
  u8* as_mut() const { return buf_->buf_ + buf_->filled_; }
  // Zeroes the uninitialised part and returns the whole unfilled part, initialised.
  Slice<u8> ensure_init() {
    u8* from = buf_->buf_ + buf_->init_;
    usize n = buf_->capacity_ - buf_->init_;
    if (n != 0) __builtin_memset(from, 0, n);
    buf_->init_ = buf_->capacity_;
    return Slice<u8>{as_mut(), capacity()};
  }
  // Records n bytes appended into the unfilled part (they are initialised now).
  void advance(usize n) {
    if (__builtin_expect(n > capacity(), 0)) advance_beyond_capacity(n, capacity());
    buf_->filled_ += n;
    if (buf_->init_ < buf_->filled_) buf_->init_ = buf_->filled_;
  }
  // Declares n bytes of the unfilled part initialised.
  void set_init(usize n) { buf_->set_init(buf_->filled_ + n); }
  // Appends a copy of bytes; they must fit.
  void append(Slice<const u8> bytes) {
    if (__builtin_expect(bytes.len > capacity(), 0)) advance_beyond_capacity(bytes.len, capacity());
    if (bytes.len != 0) __builtin_memcpy(as_mut(), bytes.ptr, bytes.len);
    advance(bytes.len);
  }

 private:
  BorrowedBuf* buf_;
  usize start_;
};

BorrowedCursor BorrowedBuf::unfilled() { return BorrowedCursor(this); }

}  // namespace quon::core::io::borrowed_buf

namespace quon::core::io {
using borrowed_buf::BorrowedBuf;
using borrowed_buf::BorrowedCursor;
}  // namespace quon::core::io
