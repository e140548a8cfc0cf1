// The payload of `resume_unwind`: an already boxed value, handed back to the unwinder as it
// is (no second allocation). `take_box` gives the box up as its raw pair, leaving
// `boxed` empty.
//
//   RewrapBox r{::std::move(payload)};   quon_panic(&r, &REWRAP_BOX_VTABLE);
#pragma once

#include "alloc/boxed.h"
#include "core/panic/panic_payload.h"

namespace quon::std::panicking::resume_unwind {

struct RewrapBox {
  ::quon::alloc::boxed::AnyBox boxed;
};
extern const core::panic::PanicPayloadVTable REWRAP_BOX_VTABLE;

}  // namespace quon::std::panicking::resume_unwind
