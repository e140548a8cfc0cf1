// `Thread`: the shared, reference-counted handle of a thread: its `ThreadId`, an optional
// name and its parking word. The record is (strong count, weak count, inner record) with
// alignment 8; the raw form of a handle is the inner record's address. The name is an
// owned NUL-terminated copy; the main thread's name "main" is never stored but derived by
// comparing the id with the main-thread id.
//
// Parking: only the handle's own thread parks on it; any thread may unpark it. The word
// is 0 empty, -1 parked, 1 notified; a token left by `unpark` makes the next `park`
// return at once, and tokens do not accumulate.
//
//   Thread me = current::current();
//   me.park();                       ...elsewhere: other.unpark();
//   Option<Str> n = me.name();       // "main" on the main thread
#pragma once

#include "core/fmt/traits.h"
#include <atomic>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/str.h"
#include "core/time.h"
#include "core/types.h"
#include "std/sys/sync/thread_parking/futex.h"
#include "std/thread/id.h"

namespace quon::std::thread::thread {

// The parking word's states; park and unpark themselves are std::sys's parking core.
using sys::sync::thread_parking::futex::PARKER_EMPTY;
using sys::sync::thread_parking::futex::PARKER_NOTIFIED;
using sys::sync::thread_parking::futex::PARKER_PARKED;

struct Inner {
  ThreadId id;
  char* name;       // NUL-terminated, or null
  usize name_len;   // including the NUL
  ::std::atomic<u32> parker;  // signed -1/0/1 seen as u32
};

struct alignas(8) ArcInner {
  ::std::atomic<u32> strong;
  ::std::atomic<u32> weak;
  Inner inner;
};
static_assert(__builtin_offsetof(ArcInner, inner) == 8 && sizeof(ArcInner) == 32);
static_assert(__builtin_offsetof(Inner, name) == 8 && __builtin_offsetof(Inner, parker) == 16);

class Thread {
 public:
  // A handle with counts 1 and 1, parker empty. The name is copied; one with a NUL inside
  // panics "thread name may not contain interior null bytes: NulError(..)".
  QUON_EXPORT static Thread new_(ThreadId id, Option<Str> name);
  // The handle whose raw form is `inner` (taking over that reference).
  static Thread from_raw(const Inner* inner) {
    return Thread(reinterpret_cast<ArcInner*>(reinterpret_cast<char*>(const_cast<Inner*>(inner)) -
                                              __builtin_offsetof(ArcInner, inner)));
  }
  // Gives up ownership: the raw form, for `from_raw` later.
  const Inner* into_raw() {
    ArcInner* p = ptr_;
    ptr_ = nullptr;
    return &p->inner;
  }

  Thread(const Thread& o) : ptr_(o.ptr_) { acquire(ptr_); }
  Thread(Thread&& o) : ptr_(o.ptr_) { o.ptr_ = nullptr; }
  Thread& operator=(const Thread&) = delete;
  Thread& operator=(Thread&&) = delete;
  ~Thread() {
    if (ptr_ != nullptr) release(ptr_);
  }

  ThreadId id() const { return ptr_->inner.id; }
  // The stored name without its NUL, else "main" for the main thread, else nothing.
  QUON_EXPORT Option<Str> name() const;
  // The same with the NUL ("main" plus NUL for the main thread).
  QUON_EXPORT Option<Str> cname() const;

  QUON_EXPORT void park() const;
  QUON_EXPORT void park_timeout(core::time::Duration d) const;
  void unpark() const { unpark_inner(&ptr_->inner); }
  QUON_EXPORT static void unpark_inner(Inner* inner);

  // Another strong reference; a count that overflowed stops the process at once.
  static void acquire(ArcInner* p) {
    if (i32(p->strong.fetch_add(1, ::std::memory_order_relaxed)) < 0) __builtin_trap();
  }
  QUON_EXPORT static void release(ArcInner* p);

  ArcInner* ptr_;

 private:
  explicit Thread(ArcInner* p) : ptr_(p) {}
};
static_assert(sizeof(Thread) == 4);

// Thread { id: ThreadId(1), name: Some("main"), .. }
QUON_EXPORT core::fmt::Result debug_thread(const void* t, core::fmt::Formatter* f);

}  // namespace quon::std::thread::thread

namespace quon::std::thread {
using thread::Thread;
}

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Debug, quon::std::thread::thread::Thread, &quon::std::thread::thread::debug_thread)
