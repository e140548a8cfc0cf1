// The payload of `begin_panic` and `panic_any`: the panic value itself, given up once.
//
// `Payload<T>` holds the value until the unwinder takes it (`take_box`); asking for it
// again, or formatting it after that, aborts the process, since the panic can no longer
// describe itself. `as_str` gives none for every T (a panic inside the hook then prints an
// empty message); the default hook recognises string values by type.
//
//   begin_panic_payload::Payload<Str> p{"explicit panic"_s};
//   panic_with_hook(p.as_panic_payload(), QUON_HERE, true, false);
#pragma once

#include <new>
#include <utility>

#include "alloc/alloc.h"
#include "core/any.h"
#include "core/option.h"
#include "core/panic/panic_payload.h"
#include "std/panicking.h"
#include "std/process.h"
#include "std/sys/backtrace.h"

namespace quon::std::panicking::begin_panic_payload {

template <class T>
struct Payload {
  Option<T> inner;

  explicit Payload(T value) : inner(::std::move(value)) {}

  core::panic::PanicPayload as_panic_payload() { return {this, &VTABLE}; }

 private:
  static Payload* self(void* p) { return static_cast<Payload*>(p); }
  static T& value(void* p) {
    Payload* s = self(p);
    if (s->inner.is_none()) process::abort();
    return *s->inner;
  }
  static core::fmt::Result fmt(const void* p, core::fmt::Formatter* f) {
    return f->write_str(payload_as_str(get(const_cast<void*>(p))));
  }
  static core::panic::AnyBox take_box(void* p) {
    T v = ::std::move(value(p));
    self(p)->inner.reset();
    void* box = ::quon::alloc::alloc::exchange_malloc(sizeof(T), alignof(T));
    ::new (box) T(::std::move(v));
    return core::panic::AnyBox{box, &core::any::any_vtable_of<T>};
  }
  static core::any::AnyRef get(void* p) {
    return core::any::AnyRef{&value(p), &core::any::any_vtable_of<T>};
  }
  static Str as_str(void*) { return Str{nullptr, 0}; }

  static const core::panic::PanicPayloadVTable VTABLE;
};

template <class T>
constinit const core::panic::PanicPayloadVTable Payload<T>::VTABLE{
    core::dynamic::header_of<Payload<T>>(), Payload<T>::fmt, Payload<T>::take_box, Payload<T>::get,
    Payload<T>::as_str};

}  // namespace quon::std::panicking::begin_panic_payload

namespace quon::std::panic {
// Panics with `value` as the payload (unwinding; the hook sees the value). Like
// `begin_panic`, it runs inside the short-backtrace end marker.
template <class T>
[[noreturn]] void panic_any(T value, const Location* location) {
  struct Args {
    T* value;
    const Location* location;
  } args{&value, location};
  sys::backtrace::__quon_end_short_backtrace(
      [](void* p) {
        auto* a = static_cast<Args*>(p);
        panicking::begin_panic_payload::Payload<T> payload{::std::move(*a->value)};
        panicking::panic_with_hook(payload.as_panic_payload(), a->location, true, false);
      },
      &args);
  __builtin_unreachable();
}
}  // namespace quon::std::panic
