// The panic handler and the two payloads it builds from a `PanicInfo`.
//
// A message that is a plain string becomes a `StaticStrPayload`; any other message a
// `FormatStringPayload`, which formats the arguments into a `String` only when the hook or
// the unwinder first asks for the text. Both live on the handler's stack; `take_box` gives
// the unwinder a heap copy.
// The handler is the end marker of short backtraces: its symbol carries the marker's name,
// so the report hides every frame above it (the hook and the printer), and a jump from
// `quon_begin_unwind` enters it, so its frame is the only one the runtime adds between the
// `core` entry point and `quon_panic`. It is exported so that its name stays in the dynamic
// symbol table, and short backtraces keep their start, in an object without a symbol table.
//
//   quon_begin_unwind(&info);   // from core::panicking; never returns
#pragma once

#include "alloc/string.h"
#include "core/fmt/arguments.h"
#include "core/export.h"
#include "core/option.h"
#include "core/panic/panic_info.h"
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

// The panic handler: builds the payload, runs the hook and raises. Entered from
// `quon_begin_unwind` only.
[[noreturn, gnu::noinline]] QUON_EXPORT void __quon_end_short_backtrace(
    const core::panic::PanicInfo* info);

}  // namespace quon::std::panicking::panic_handler
