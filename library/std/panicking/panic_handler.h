// The panic handler and the two payloads it builds from a `PanicInfo`.
//
// A message that is a plain string becomes a `StaticStrPayload`; any other message a
// `FormatStringPayload`, which formats the arguments into a `String` only when the hook or
// the unwinder first asks for the text. Both live on the handler's stack; `take_box` gives
// the unwinder a heap copy.
//
//   quon_begin_unwind(&info);   // from core::panicking; never returns
#pragma once

#include "alloc/string.h"
#include "core/fmt/arguments.h"
#include "core/option.h"
#include "core/panic/panic_payload.h"
#include "core/str.h"

namespace quon::std::panicking::panic_handler {

struct StaticStrPayload {
  Str text;
};
static_assert(sizeof(StaticStrPayload) == 8);
extern const core::panic::PanicPayloadVTable STATIC_STR_PAYLOAD_VTABLE;

struct FormatStringPayload {
  const core::fmt::Arguments* inner;
  Option<::quon::alloc::string::String> string;
};
extern const core::panic::PanicPayloadVTable FORMAT_STRING_PAYLOAD_VTABLE;

}  // namespace quon::std::panicking::panic_handler
