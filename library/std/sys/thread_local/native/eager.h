// An eagerly initialised thread-local value with a destructor: the value (constant-
// initialised) followed by a state byte, 0 before first use, 1 alive (the destructor is
// registered), 2 destroyed. First access registers the destructor; access after the
// destructor ran gets nothing, and the caller reports the access error.
//
//   constinit thread_local EagerStorage<Counter> COUNTER;
//   Counter* c = COUNTER.get();   // null once destroyed
//
// `PointerSlot` is the same for a value held as an owner's raw pointer (null for none): the
// thread-local stays trivially destructible, where `EagerStorage`'s union destructor makes
// the compiler register it through `__cxa_thread_atexit` as well. Its destructor hands the
// pointer it held to `Drop` after marking the slot destroyed.
//
//   constinit thread_local PointerSlot<Node, drop_list> HEAD;
//   if (Node** head = HEAD.get()) *head = push(*head);
#pragma once

#include <new>

#include "core/types.h"
#include "std/sys/thread_local/abort_on_dtor_unwind.h"
#include "std/sys/thread_local/destructors/linux_like.h"

namespace quon::std::sys::thread_local_::native::eager {

inline constexpr u8 INITIAL = 0;
inline constexpr u8 ALIVE = 1;
inline constexpr u8 DESTROYED = 2;

template <class T>
struct EagerStorage {
  // The value lives in a union so that the thread-local itself has no destructor: the
  // registered one runs the value's.
  union {
    T value;
  };
  u8 state = INITIAL;

  template <class... A>
  constexpr explicit EagerStorage(A&&... a) : value(static_cast<A&&>(a)...) {}
  constexpr ~EagerStorage() {}

  T* get() {
    if (state == ALIVE) return &value;
    return get_slow();
  }

  [[gnu::noinline]] T* get_slow() {
    if (state == DESTROYED) return nullptr;
    destructors::linux_like::register_(this, destroy);
    state = ALIVE;
    return &value;
  }

  // Marks the value destroyed first, so that its own destructor sees it gone.
  static void destroy(void* self) {
    abort_on_dtor_unwind::run_guarded(
        [](void* s) {
          auto* storage = static_cast<EagerStorage*>(s);
          storage->state = DESTROYED;
          storage->value.~T();
        },
        self);
  }
};

template <class T, void (*Drop)(T*)>
struct PointerSlot {
  T* ptr = nullptr;
  u8 state = INITIAL;

  // The slot, or null once its destructor has run.
  T** get() {
    if (__builtin_expect(state == ALIVE, 1)) return &ptr;
    return get_slow();
  }

  [[gnu::noinline]] T** get_slow() {
    if (state == DESTROYED) return nullptr;
    destructors::linux_like::register_(this, destroy);
    state = ALIVE;
    return &ptr;
  }

  static void destroy(void* self) {
    abort_on_dtor_unwind::run_guarded(
        [](void* s) {
          auto* slot = static_cast<PointerSlot*>(s);
          slot->state = DESTROYED;
          T* owned = slot->ptr;
          slot->ptr = nullptr;
          Drop(owned);
        },
        self);
  }
};

}  // namespace quon::std::sys::thread_local_::native::eager
