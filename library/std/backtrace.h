// A captured stack backtrace as a value: `capture` records the return addresses of the
// calling thread now (when the environment allows it), and names, files and lines are
// looked up only when the backtrace is first displayed or its frames are asked for.
//
// Invariants: capture records raw frames only (three words each), under the backtrace
// lock; the first reader resolves them, once, under the same lock, and every later reader
// sees the same resolved frames. Whether `capture` captures is decided once per process
// from "QUON_LIB_BACKTRACE", else "QUON_BACKTRACE" (set and not "0": enabled).
// Display prints the frames from the caller of `capture` on, short names; the alternate
// flag prints every frame, with addresses and full names.
//
//   Backtrace bt = Backtrace::force_capture();
//   Args<"{}"> text{arg(&bt, display_backtrace)};   // "   0: app::main\n             at ..."
//   for (const BacktraceFrame& f : bt.frames()) ...
#pragma once

#include "core/fmt/traits.h"

#include <atomic>

#include "alloc/boxed.h"
#include "alloc/vec.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"
#include "std/backtrace/bytes_or_wide.h"
#include "std/sync/once.h"
#include "std/sys/backtrace.h"

namespace quon::std::backtrace {

enum class BacktraceStatus : u8 { Unsupported = 0, Disabled = 1, Captured = 2 };

// One symbol of a frame, owning copies of what the symboliser reported.
struct BacktraceSymbol {
  Option<Vec<u8>> name;  // raw, still mangled
  Option<Vec<u8>> filename;
  Option<u32> lineno;
  Option<u32> colno;

  Option<BytesOrWide> file() const {
    if (filename.is_none()) return None;
    return BytesOrWide::from_bytes(filename->as_slice());
  }
};

struct BacktraceFrame {
  sys::backtrace::RawFrame frame;
  Vec<BacktraceSymbol> symbols;  // empty until resolved; several when inlined
};

struct Capture {
  usize actual_start;  // first frame that belongs to the caller of the capture function
  Vec<BacktraceFrame> frames;
};

// The policy cache: 0 undecided, 1 disabled, 2 enabled.
extern constinit ::std::atomic<u8> ENABLED;

class Backtrace {
 public:
  // Captures when the environment allows it, else Disabled.
  [[gnu::noinline]] QUON_EXPORT static Backtrace capture();
  // Captures regardless of the environment.
  [[gnu::noinline]] QUON_EXPORT static Backtrace force_capture();
  // Disabled, reading nothing.
  static Backtrace disabled() { return Backtrace(BacktraceStatus::Disabled); }

  BacktraceStatus status() const { return status_; }
  // Resolves (once) and returns the frames from the caller of the capture function on;
  // empty unless captured.
  QUON_EXPORT Slice<const BacktraceFrame> frames() const;

  // Resolves once; the data of a Captured backtrace (for the printers).
  const Capture& resolved() const;

 private:
  struct Lazy {
    sync::once::Once once;
    Capture capture;
  };
  explicit Backtrace(BacktraceStatus s) : status_(s) {}
  static Backtrace create(usize ip_of_capture_function);

  BacktraceStatus status_;
  Option<Box<Lazy>> lazy_;
};

// Whether `capture` captures, decided from the environment on first use.
QUON_EXPORT bool enabled();

QUON_EXPORT core::fmt::Result display_backtrace(const void* b /* Backtrace* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_backtrace(const void* b /* Backtrace* */, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_backtrace_frame(const void* b /* BacktraceFrame* */,
                                                    core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_backtrace_symbol(const void* s /* BacktraceSymbol* */,
                                                     core::fmt::Formatter* f);

}  // namespace quon::std::backtrace

// The formatting traits of these types (core/fmt/traits.h).
QUON_FORMAT_TRAIT(Display, quon::std::backtrace::Backtrace, &quon::std::backtrace::display_backtrace)
QUON_FORMAT_TRAIT(Debug, quon::std::backtrace::Backtrace, &quon::std::backtrace::debug_backtrace)
QUON_FORMAT_TRAIT(Debug, quon::std::backtrace::BacktraceFrame, &quon::std::backtrace::debug_backtrace_frame)
QUON_FORMAT_TRAIT(Debug, quon::std::backtrace::BacktraceSymbol, &quon::std::backtrace::debug_backtrace_symbol)
