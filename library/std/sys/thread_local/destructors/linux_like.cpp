/*
 * Registers thread-local destructors with the C library where its entry exists, and otherwise on a
 * per-thread array that works as a stack. A registration on that array arms the thread-exit guard,
 * whose run pops the entries and calls each one under the unwind guard. The borrow word guards the
 * array against re-entry from the same thread; no lock is needed because each thread has its own
 * list.
 */
#include "std/sys/thread_local/destructors/linux_like.h"

#include "alloc/alloc.h"
#include "core/cell/borrow_panics.h"
#include "core/panic/location.h"
#include "std/sys/pal/unix/fatal.h"
#include "std/sys/thread_local/abort_on_dtor_unwind.h"
#include "std/sys/thread_local/guard/key.h"

// Present from glibc 2.18; a weak reference is null where it is absent.
extern "C" int __cxa_thread_atexit_impl(void (*dtor)(void*), void* obj, void* dso) noexcept;
#pragma weak __cxa_thread_atexit_impl
extern "C" void* __dso_handle;

namespace quon::std::sys::thread_local_::destructors::linux_like {

namespace {

struct Entry {
  void* object;
  Dtor dtor;
};

// A single-owner cell (0 free, -1 borrowed) over a growable array of entries, spelled
// out here because a thread-local must be constant-initialised and trivially destructible.
struct DtorList {
  i32 borrow;
  Entry* entries;
  usize capacity;
  usize len;

  void push(Entry e) {
    if (len == capacity) {
      // Capacity goes 4, 8, 16: the fifth entry finds len equal to capacity at 4 and moves the
      // array to room for 8.
      usize grown = capacity == 0 ? 4 : capacity * 2;
      void* p = entries == nullptr
                    ? __quon_alloc(grown * sizeof(Entry), alignof(Entry))
                    : __quon_realloc(entries, capacity * sizeof(Entry), alignof(Entry),
                                     grown * sizeof(Entry));
      if (p == nullptr) alloc::alloc::handle_alloc_error({grown * sizeof(Entry), alignof(Entry)});
      entries = static_cast<Entry*>(p);
      capacity = grown;
    }
    entries[len++] = e;
  }
  void free_storage() {
    if (entries != nullptr) __quon_dealloc(entries, capacity * sizeof(Entry), alignof(Entry));
    entries = nullptr;
    capacity = 0;
    len = 0;
  }
};
constinit thread_local DtorList DTORS{0, nullptr, 0, 0};

}  // namespace

void register_fallback(void* object, Dtor dtor) {
  if (DTORS.borrow != 0) QUON_RTABORT("the global allocator may not use TLS with destructors");
  // Held across the push because growing calls the allocator: a registration made from in there
  // would change the array mid-move, and meets the check above instead.
  DTORS.borrow = -1;
  guard::key::enable();
  DTORS.push(Entry{object, dtor});
  DTORS.borrow = 0;
}

void register_(void* object, Dtor dtor) {
  if (&__cxa_thread_atexit_impl != nullptr) {
    __cxa_thread_atexit_impl(dtor, object, &__dso_handle);
    return;
  }
  register_fallback(object, dtor);
}

void run_fallback_list() {
  if (DTORS.borrow != 0) core::cell::panic_already_borrowed(QUON_HERE);
  for (;;) {
    DTORS.borrow = -1;
    if (DTORS.len == 0) {
      DTORS.borrow = 0;
      break;
    }
    Entry last = DTORS.entries[--DTORS.len];
    // The entry is copied out and the borrow released before the call, since the destructor may
    // register another one, which can move the array.
    DTORS.borrow = 0;
    abort_on_dtor_unwind::run_guarded(last.dtor, last.object);
  }
  DTORS.free_storage();
}

}  // namespace quon::std::sys::thread_local_::destructors::linux_like
