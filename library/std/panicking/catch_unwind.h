// The catching side of `catch_unwind`: what the catch frame's callback does with the
// exception it was handed.
//
// `cleanup` takes the exception apart (`__quon_panic_cleanup`, which rejects foreign
// exceptions), takes ownership of the payload that crossed the C boundary as a raw pair,
// and lowers this thread's panic counts.
//
//   AnyBox payload = std::panicking::catch_unwind::cleanup(exception);
#pragma once

#include "core/export.h"
#include "alloc/boxed.h"

namespace quon::std::panicking::catch_unwind {

QUON_EXPORT ::quon::alloc::boxed::AnyBox cleanup(void* exception);

}  // namespace quon::std::panicking::catch_unwind
