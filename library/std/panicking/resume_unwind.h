// The payload of `resume_unwind`: an already boxed value, handed back to the unwinder as it
// is (no second allocation).
//
//   RewrapBox r{payload.into_raw()};   quon_panic(&r, &REWRAP_BOX_VTABLE);
#pragma once

#include "core/panic/panic_payload.h"

namespace quon::std::panicking::resume_unwind {

struct RewrapBox {
  core::panic::AnyBox boxed;
};
extern const core::panic::PanicPayloadVTable REWRAP_BOX_VTABLE;

}  // namespace quon::std::panicking::resume_unwind
