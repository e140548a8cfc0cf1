// The backtrace a panic report prints: the stack of the calling thread walked, resolved
// and written while it is walked, in Short or Full style, under the backtrace lock that
// the caller already holds (the default panic hook holds it for its whole report).
//
// Short style hides the panic machinery (every frame up to and including the one of
// `__quon_end_short_backtrace`) and thread or program start (from the frame of
// `__quon_begin_short_backtrace` on), reports frames hidden between printed ones as one
// "[... omitted N frames ...]" line, visits at most MAX_NB_FRAMES + 1 frames, and ends
// with the note that names the full style. Full style prints every frame and no note.
//
//   auto held = sys::backtrace::lock();
//   DisplayBacktrace bt{&held, print::PrintFmt::Short};
//   Args<"{}"> text{arg(&bt, display_backtrace)};  err.write_fmt(text.get());
#pragma once

#include "core/fmt/formatter.h"
#include "core/types.h"
#include "std/backtrace_qn/print.h"
#include "std/sys/backtrace.h"

namespace quon::std::backtrace_qn::print {

// Short style stops the walk after this frame index.
inline constexpr usize MAX_NB_FRAMES = 100;

inline constexpr Str SHORT_NOTE =
    "note: Some details are omitted, run with `QUON_BACKTRACE=full` for a verbose backtrace.\n"_s;

struct DisplayBacktrace {
  // Proof that the caller holds the backtrace lock.
  const sys::backtrace::BacktraceLock* held;
  PrintFmt style;
};

// Display of a `DisplayBacktrace`: "stack backtrace:\n", the frames, and in Short style the
// note; a write that fails stops the walk and the error is returned.
core::fmt::Result display_backtrace(const void* d /* DisplayBacktrace* */,
                                                core::fmt::Formatter* f);

}  // namespace quon::std::backtrace_qn::print
