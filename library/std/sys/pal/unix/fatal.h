// The fatal runtime error convention: one line "fatal runtime error: <message>, aborting\n"
// written with the raw standard-error writer, then abort. Nothing is allocated, no lock is
// taken, nothing unwinds. `QUON_RTABORT("message")` writes a literal message as one piece.
//
// It lives in the OS layer because everything it needs is here (the raw writer and
// `abort_internal`) and because the OS layer and panic_unwind report fatal errors too;
// `std::rt` keeps its entry points for std code (std/rt/fatal.h).
//
//   QUON_RTABORT("initialization or cleanup bug");
//   std::sys::pal::unix::fatal::rtabort_fmt(&args);   // args include prefix and suffix
#pragma once

#include "core/fmt/arguments.h"
#include "core/str.h"

namespace quon::std::sys::pal::unix::fatal {

// Writes the whole record (which carries "fatal runtime error: " ... ", aborting\n") and
// aborts.
[[noreturn, gnu::cold]] void rtabort_fmt(const core::fmt::Arguments* text);
// Writes the literal `text` (already complete) and aborts.
[[noreturn, gnu::cold]] void rtabort_literal(Str text);

}  // namespace quon::std::sys::pal::unix::fatal

#define QUON_RTABORT(msg)                       \
  ::quon::std::sys::pal::unix::fatal::rtabort_literal( \
      ::quon::Str::lit("fatal runtime error: " msg ", aborting\n"))
