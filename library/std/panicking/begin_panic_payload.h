// The payload of `begin_panic` and `panic_any`: the panic value itself, given up once.
// (`begin_panic` is a function, so its payload module is the sibling `begin_panic_payload`.)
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

#include "alloc/boxed.h"
#include "core/any.h"
#include "core/option.h"
#include "core/panic/panic_payload.h"
#include "std/panicking.h"
#include "std/process.h"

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
  // Ownership leaves through the table as the raw pair of a new box.
  static core::any::AnyRef take_box(void* p) {
    T v = ::std::move(value(p));
    self(p)->inner.reset();
    return ::quon::alloc::boxed::AnyBox::make(::std::move(v), &core::any::any_vtable_of<T>)
        .into_raw();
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
