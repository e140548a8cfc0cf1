// The fatal runtime error convention: one line "fatal runtime error: <message>, aborting\n"
// written with the raw standard-error writer, then abort. Nothing is allocated, no lock is
// taken, nothing unwinds. `QUON_RTABORT("message")` writes a literal message as one piece.
//
//   QUON_RTABORT("initialization or cleanup bug");
//   std::rt::rtabort_fmt(&args);   // args already include the prefix and suffix
#pragma once

#include "core/fmt/arguments.h"
#include "core/slice.h"

namespace quon::std::rt {

// Writes the whole record (which carries "fatal runtime error: " ... ", aborting\n") and
// aborts.
[[noreturn, gnu::cold]] void rtabort_fmt(const core::fmt::Arguments* text);
// Writes the literal `text` (already complete) and aborts.
[[noreturn, gnu::cold]] void rtabort_literal(Str text);

}  // namespace quon::std::rt

#define QUON_RTABORT(msg) \
  ::quon::std::rt::rtabort_literal(::quon::Str::lit("fatal runtime error: " msg ", aborting\n"))
