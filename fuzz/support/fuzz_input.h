// Decoding a fuzzer's byte string into the structured values a target needs.
//
// Every target turns the raw input into well-formed arguments for the code under test
// (lengths that fit, indices in range), so that a crash or a sanitizer report means the
// library broke a promise, not that the target fed it something its contract forbids.
// Reads past the end of the input yield zero bytes; `rest` hands out the remaining bytes.
//
//   FuzzInput in(data, size);
//   u32 flags = in.take<u32>();  usize n = in.below(8);  Slice<const u8> text = in.rest();
#pragma once

#include <cstring>

#include "core/slice.h"
#include "core/types.h"

namespace quon::fuzz {

class FuzzInput {
 public:
  FuzzInput(const u8* data, usize size) : ptr_(data), left_(size) {}

  template <class T>
  T take() {
    T value{};
    usize n = left_ < sizeof(T) ? left_ : sizeof(T);
    if (n != 0) ::std::memcpy(&value, ptr_, n);
    ptr_ += n;
    left_ -= n;
    return value;
  }

  bool flag() { return take<u8>() & 1; }

  // A value in [0, bound); bound must not be 0.
  u32 below(u32 bound) { return take<u32>() % bound; }

  // Up to `max` of the next bytes (fewer at the end of the input).
  Slice<const u8> bytes(usize max) {
    usize n = left_ < max ? left_ : max;
    Slice<const u8> s{ptr_, n};
    ptr_ += n;
    left_ -= n;
    return s;
  }

  // Everything not yet taken; it ends where the input ends.
  Slice<const u8> rest() { return bytes(left_); }

  usize left() const { return left_; }

 private:
  const u8* ptr_;
  usize left_;
};

}  // namespace quon::fuzz
