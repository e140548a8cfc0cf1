// The ways out of a process: `exit` (after the runtime cleanup, with the exit guard),
// `abort` (at once, nothing flushed) and `ExitCode`.
//
//   std::process::exit(2);
//   std::process::abort();
#pragma once

#include "core/export.h"
#include "core/types.h"

namespace quon::std::process {

// Runs the runtime cleanup, then exits the process with `code`. Destructors of the calling
// thread's stack values do not run.
[[noreturn]] QUON_EXPORT void exit(i32 code);
// Ends the process with SIGABRT: no cleanup, no flushing, no message.
[[noreturn]] QUON_EXPORT void abort();

struct ExitCode {
  u8 code;
  // Zero-extends the code and calls `exit`.
  [[noreturn]] QUON_EXPORT void exit_process() const;
};
static_assert(sizeof(ExitCode) == 1);

}  // namespace quon::std::process

extern "C" [[noreturn]] QUON_EXPORT void __quon_abort();
