// `Vec<T>`: an owned, growable array — (capacity, pointer, length) in that order, the
// layout compiled code uses for vectors.
//
// Elements [0, len) are initialised; the buffer grows by the policy of `RawVec` (double,
// minimum 8/4/1 elements). The vector owns its elements: the destructor, `clear`,
// `truncate` and `pop` drop them. Moves hand the buffer over and leave the source empty;
// copies happen only through `clone`. Indexing out of bounds panics with the
// index-out-of-bounds message.
//
//   Vec<u32> v;
//   v.push(1); v.push(2);
//   for (u32 x : v.as_slice()) ...;   v[5];   // panics
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "alloc/raw_vec.h"
#include "core/option.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::alloc::vec {

using collections::TryReserveError;

template <class T>
class Vec {
 public:
  Vec() : buf_(raw_vec::RawVec<T>::new_()), len_(0) {}
  static Vec with_capacity(usize capacity) {
    return Vec(raw_vec::RawVec<T>::with_capacity(capacity), 0);
  }

  Vec(Vec&& o) noexcept : buf_(o.buf_), len_(o.len_) { o.forget(); }
  Vec& operator=(Vec&& o) noexcept {
    if (this != &o) {
      destroy();
      buf_ = o.buf_;
      len_ = o.len_;
      o.forget();
    }
    return *this;
  }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
  ~Vec() { destroy(); }

  // An element-wise copy with capacity equal to the length.
  Vec clone() const {
    Vec out = with_capacity(len_);
    out.extend_from_slice(as_slice());
    return out;
  }

  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  usize capacity() const { return buf_.capacity(); }
  T* as_mut_ptr() { return buf_.ptr(); }
  const T* as_ptr() const { return buf_.ptr(); }
  Slice<T> as_mut_slice() { return Slice<T>{buf_.ptr(), len_}; }
  Slice<const T> as_slice() const { return Slice<const T>{buf_.ptr(), len_}; }
  T* begin() { return buf_.ptr(); }
  T* end() { return buf_.ptr() + len_; }
  const T* begin() const { return buf_.ptr(); }
  const T* end() const { return buf_.ptr() + len_; }

  T& operator[](usize i) { return *checked(i, QUON_HERE); }
  const T& operator[](usize i) const { return *const_cast<Vec*>(this)->checked(i, QUON_HERE); }
  // Indexing that reports the caller's location on failure.
  T& index(usize i, const Location* caller) { return *checked(i, caller); }

  void push(T value) {
    if (__builtin_expect(len_ == buf_.capacity(), 0)) buf_.grow_one();
    ::new (static_cast<void*>(buf_.ptr() + len_)) T(::std::move(value));
    ++len_;
  }
  Option<T> pop() {
    if (len_ == 0) return None;
    --len_;
    T* last = buf_.ptr() + len_;
    Option<T> out(::std::move(*last));
    last->~T();
    return out;
  }

  // Room for at least `additional` more elements (amortised growth).
  void reserve(usize additional) { buf_.reserve(len_, additional); }
  void reserve_exact(usize additional) { buf_.reserve_exact(len_, additional); }
  core::result::Result<Unit, TryReserveError> try_reserve(usize additional) {
    return buf_.try_reserve(len_, additional);
  }
  core::result::Result<Unit, TryReserveError> try_reserve_exact(usize additional) {
    return buf_.try_reserve_exact(len_, additional);
  }

  // Appends copies of the elements of `items`, which must not alias this vector.
  void extend_from_slice(Slice<const T> items) {
    reserve(items.len);
    T* dst = buf_.ptr() + len_;
    if constexpr (::std::is_trivially_copyable_v<T>) {
      if (items.len != 0) __builtin_memcpy(dst, items.ptr, items.len * sizeof(T));
      len_ += items.len;
    } else {
      // The length follows each element, so a panicking copy leaves only finished ones.
      for (const T& item : items) {
        ::new (static_cast<void*>(dst++)) T(item);
        ++len_;
      }
    }
  }

  // Drops the elements from `new_len` on; nothing happens when the vector is shorter.
  void truncate(usize new_len) {
    if (new_len >= len_) return;
    usize old_len = len_;
    len_ = new_len;  // set first so a panicking destructor cannot drop twice
    if constexpr (!::std::is_trivially_destructible_v<T>) {
      for (usize i = new_len; i < old_len; ++i) buf_.ptr()[i].~T();
    }
  }
  void clear() { truncate(0); }

  // Gives the block back down to the length (frees it when empty).
  void shrink_to_fit() { buf_.shrink_to_fit(len_); }

  // The buffer handed over as (pointer, length, capacity); the vector is left empty and
  // the caller owns the block (capacity elements of T, freed with their size).
  T* into_raw_parts(usize* len, usize* capacity) {
    T* p = buf_.ptr();
    *len = len_;
    *capacity = buf_.capacity();
    forget();
    return p;
  }
  // A vector over a block from `into_raw_parts` (or allocated the same way).
  static Vec from_raw_parts(T* ptr, usize len, usize capacity) {
    raw_vec::RawVec<T> buf{raw_vec::RawVecInner{capacity, ptr}};
    return Vec(buf, len);
  }

  // Sets the length without touching the elements: [0, new_len) must be initialised and
  // new_len must not exceed the capacity.
  void set_len(usize new_len) { len_ = new_len; }

 private:
  Vec(raw_vec::RawVec<T> buf, usize len) : buf_(buf), len_(len) {}

  T* checked(usize i, const Location* loc) {
    if (__builtin_expect(i >= len_, 0)) core::panicking::panic_bounds_check(i, len_, loc);
    return buf_.ptr() + i;
  }
  void forget() {
    buf_ = raw_vec::RawVec<T>::new_();
    len_ = 0;
  }
  void destroy() {
    clear();
    buf_.deallocate();
  }

  raw_vec::RawVec<T> buf_;
  usize len_;

  friend struct VecLayoutCheck;
};

// (capacity, pointer, length), the layout compiled code relies on.
struct VecLayoutCheck {
  static_assert(sizeof(Vec<u8>) == 12 && alignof(Vec<u8>) == 4);
  static_assert(offsetof(Vec<u32>, buf_) + offsetof(raw_vec::RawVecInner, cap) == 0);
  static_assert(offsetof(Vec<u32>, buf_) + offsetof(raw_vec::RawVecInner, ptr) == 4);
  static_assert(offsetof(Vec<u32>, len_) == 8);
};

}  // namespace quon::alloc::vec

namespace quon {
using alloc::vec::Vec;
}

// "[a, b, c]", each element in its Debug form (core/fmt/traits.h).
template <class T>
  requires quon::core::fmt::traits::HAS<T, quon::core::fmt::traits::Trait::Debug>
struct quon::core::fmt::traits::Debug<quon::alloc::vec::Vec<T>> {
  static Result fmt(const quon::alloc::vec::Vec<T>& v, Formatter* f) {
    return Debug<Slice<const T>>::fmt(v.as_slice(), f);
  }
};
