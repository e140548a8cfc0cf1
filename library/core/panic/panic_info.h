// `PanicInfo`: what a `core::panicking` entry point hands to the panic handler.
//
// The handler (`quon_begin_unwind`, defined by the std layer) receives the message record,
// the location to report, and whether the panic may unwind and may print a backtrace. The
// record lives on the panicking entry point's stack for the handler's whole run.
//
//   PanicInfo info{&args, QUON_HERE, true, false};
//   quon_begin_unwind(&info);   // never returns
#pragma once

#include "core/export.h"
#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/panic/location.h"

namespace quon::core::panic::panic_info {

struct PanicInfo {
  const fmt::Arguments* message;
  const Location* location;
  bool can_unwind;
  bool force_no_backtrace;
};
static_assert(sizeof(PanicInfo) == 12);

// "panicked at {}:\n{}" with the location and the message.
QUON_EXPORT fmt::Result display_panic_info(const void* info /* PanicInfo* */, fmt::Formatter* f);

}  // namespace quon::core::panic::panic_info

namespace quon::core::panic {
using panic_info::PanicInfo;
}

// The panic handler: reports the panic and then unwinds or aborts. It belongs to the std
// layer; core reaches it only through this symbol.
extern "C" [[noreturn]] QUON_EXPORT void quon_begin_unwind(
    const quon::core::panic::PanicInfo* info);
