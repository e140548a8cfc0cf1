// A panic payload for tests: its `take_box` boxes a `Boxed` value on the Quon heap and
// counts; the boxed value's destructor counts drops and can announce itself on stderr or
// raise a second panic (a payload whose destructor panics).
#pragma once

#include <unistd.h>

#include <new>

#include "alloc/alloc.h"
#include "core/any.h"
#include "core/panic/panic_payload.h"
#include "panic_unwind/exception.h"

namespace test_payload {

// What crosses the payload table and `__quon_panic_cleanup`: the raw pair of an owned box.
using RawBox = quon::core::any::AnyRef;
using quon::core::panic::PanicPayloadVTable;

struct TestPayload;

struct Boxed {
  TestPayload* owner;
  ~Boxed() noexcept(false);  // may raise, as a Quon destructor may
};

struct TestPayload {
  int take_calls = 0;
  int drops = 0;
  bool announce_drop = false;   // write "payload dropped\n" to stderr when dropped
  bool raise_on_drop = false;   // the destructor raises another panic
  void* boxed = nullptr;        // what take_box handed out
  void* preboxed = nullptr;     // when set, take_box hands out this block instead of allocating
};

inline RawBox take_box(void* self) {
  TestPayload* p = static_cast<TestPayload*>(self);
  p->take_calls++;
  void* mem = p->preboxed ? p->preboxed : __quon_alloc(sizeof(Boxed), alignof(Boxed));
  p->boxed = ::new (mem) Boxed{p};
  return RawBox{mem, &quon::core::any::any_vtable_of<Boxed>};
}

inline constexpr PanicPayloadVTable VTABLE{
    {nullptr, sizeof(TestPayload), alignof(TestPayload)}, nullptr, take_box, nullptr, nullptr};

inline quon::u32 raise(TestPayload* p) { return __quon_start_panic(p, &VTABLE); }

inline Boxed::~Boxed() noexcept(false) {
  owner->drops++;
  if (owner->announce_drop) (void)::write(2, "payload dropped\n", 16);
  if (owner->raise_on_drop) {
    static TestPayload second;
    raise(&second);
  }
}

// Releases a box the way its owner must: destructor, then storage.
inline void drop_box(RawBox b) {
  quon::core::dynamic::drop_in_place(b.data, &b.vtable->header);
  __quon_dealloc(b.data, b.vtable->header.size, b.vtable->header.align);
}

}  // namespace test_payload
