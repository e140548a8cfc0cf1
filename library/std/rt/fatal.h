// The fatal runtime error convention for std code: "fatal runtime error: <message>,
// aborting\n" on standard error, then abort (the writer itself is the OS layer's,
// std/sys/pal/unix/fatal.h, which also defines `QUON_RTABORT`). These entry points forward
// to it unchanged.
//
//   QUON_RTABORT("initialization or cleanup bug");
//   std::rt::rtabort_fmt(&args);   // args already include the prefix and suffix
#pragma once

#include "core/fmt/arguments.h"
#include "core/str.h"
#include "std/sys/pal/unix/fatal.h"

namespace quon::std::rt {

// Writes the whole record (which carries "fatal runtime error: " ... ", aborting\n") and
// aborts.
[[noreturn, gnu::cold]] void rtabort_fmt(const core::fmt::Arguments* text);
// Writes the literal `text` (already complete) and aborts.
[[noreturn, gnu::cold]] void rtabort_literal(Str text);

}  // namespace quon::std::rt
