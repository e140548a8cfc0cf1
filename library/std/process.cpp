/*
 * Forwards process exit, abort and id requests to the runtime and Unix layers, and formats
 * `ExitCode` for Debug.
 */
#include "std/process.h"

#include "core/fmt/builders.h"
#include "std/rt.h"
#include "std/sys/pal/unix/abort.h"
#include "std/sys/pal/unix/os.h"
#include "std/sys/process/unix/ids.h"

namespace quon::std::process {

void exit(i32 code) {
  // Must come first, since the next call never returns.
  rt::cleanup();
  sys::pal::unix::os::exit(code);
}

void abort() { sys::pal::unix::abort_internal(); }

u32 id() { return sys::process::unix::ids::getpid(); }

// The u8 widens unsigned, so 255 stays 255.
void ExitCode::exit_process() const { process::exit(i32(u32(code))); }

core::fmt::Result debug_exit_code(const void* c, core::fmt::Formatter* f) {
  // Rewrapped because the Unix layer's formatter prints the inner `unix_exit_status(3)` part.
  sys::process::unix::common::ExitCode inner{static_cast<const ExitCode*>(c)->code};
  return f->debug_tuple_field1_finish(
      "ExitCode"_s, core::fmt::debug_ref<sys::process::unix::common::debug_exit_code>(&inner));
}

}  // namespace quon::std::process

extern "C" void __quon_abort() { quon::std::process::abort(); }
