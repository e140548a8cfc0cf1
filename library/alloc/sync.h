// `Arc<T>`: a heap value shared between owners in several threads; the last owner to go
// destroys it and frees the block. The count is atomic (relaxed to add an owner, release to
// drop one, acquire before destroying), so clones and drops race freely; the value itself is
// shared and gets no locking of its own (put a `Mutex` inside for that).
//
//   Arc<Mutex<Vec<u8>>> sink = Arc<Mutex<Vec<u8>>>::make();
//   Arc<Mutex<Vec<u8>>> other = sink.clone();   // one block, two owners
//   void* word = other.into_raw();  ...  Arc<Mutex<Vec<u8>>> back = Arc<Mutex<Vec<u8>>>::from_raw(word);
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "alloc/alloc.h"
#include "core/types.h"

namespace quon::alloc::sync {

template <class T>
class Arc {
  struct Inner {
    ::std::atomic<usize> strong;
    T value;
  };

 public:
  template <class... A>
  static Arc make(A&&... args) {
    void* p = alloc::exchange_malloc(sizeof(Inner), alignof(Inner));
    return Arc(::new (p) Inner{{1}, T(::std::forward<A>(args)...)});
  }

  Arc(Arc&& o) noexcept : inner_(o.inner_) { o.inner_ = nullptr; }
  Arc& operator=(Arc&& o) {
    if (this != &o) {
      release();
      inner_ = o.inner_;
      o.inner_ = nullptr;
    }
    return *this;
  }
  Arc(const Arc&) = delete;
  Arc& operator=(const Arc&) = delete;
  // As for `Option`: a value whose destructor may panic lets that panic through.
  ~Arc() noexcept(::std::is_nothrow_destructible_v<T>) { release(); }

  Arc clone() const {
    inner_->strong.fetch_add(1, ::std::memory_order_relaxed);
    return Arc(inner_);
  }
  T& operator*() const { return inner_->value; }
  T* operator->() const { return &inner_->value; }
  usize strong_count() const { return inner_->strong.load(::std::memory_order_relaxed); }
  bool ptr_eq(const Arc& o) const { return inner_ == o.inner_; }
  // The owner as one pointer (leaving this empty), and back: for slots that must stay
  // trivially destructible and hold the owner in a plain word.
  void* into_raw() {
    Inner* i = inner_;
    inner_ = nullptr;
    return i;
  }
  static Arc from_raw(void* raw) { return Arc(static_cast<Inner*>(raw)); }

  // Owners handed out in bulk, for a producer that makes many short-lived owners from one
  // thread: `reserve(n)` adds n owners in one atomic step, each `take_reserved()` turns one
  // of them into an `Arc` without touching the count, and `unreserve(n)` gives back those
  // not taken (this owner must still be alive, so the count cannot reach zero there).
  void reserve(usize n) const { inner_->strong.fetch_add(n, ::std::memory_order_relaxed); }
  Arc take_reserved() const { return Arc(inner_); }
  void unreserve(usize n) const { inner_->strong.fetch_sub(n, ::std::memory_order_release); }

 private:
  explicit Arc(Inner* i) : inner_(i) {}
  void release() {
    Inner* i = inner_;
    inner_ = nullptr;
    if (i == nullptr || i->strong.fetch_sub(1, ::std::memory_order_release) != 1) return;
    ::std::atomic_thread_fence(::std::memory_order_acquire);
    // The block is freed even when the value's destructor panics.
    struct FreeBlock {
      Inner* block;
      ~FreeBlock() { __quon_dealloc(block, sizeof(Inner), alignof(Inner)); }
    } free_block{i};
    i->~Inner();
  }

  Inner* inner_;
};

}  // namespace quon::alloc::sync

namespace quon::alloc {
using sync::Arc;
}
