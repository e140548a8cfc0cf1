// `panic_any`: a panic whose payload is any value, not a message. The hook sees the value
// (a string value prints as its text, anything else as "Box<dyn Any>"); `catch_unwind`
// hands it back boxed. Like `begin_panic` it unwinds, and it runs inside the
// short-backtrace end marker.
//
//   auto r = std::panic::catch_unwind([] { std::panic::panic_any(i32(-5), QUON_HERE); });
#pragma once

#include <utility>

#include "core/panic/location.h"
#include "std/panicking.h"
#include "std/panicking/begin_panic_payload.h"
#include "std/sys/backtrace.h"

namespace quon::std::panic {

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
