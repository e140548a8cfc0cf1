/*
 * Forwards to the Unix layer, with the runtime cleanup run first on the `exit` path only.
 */
#include "std/process.h"

#include "std/rt.h"
#include "std/sys/pal/unix/abort.h"
#include "std/sys/pal/unix/os.h"

namespace quon::std::process {

void exit(i32 code) {
  rt::cleanup();
  sys::pal::unix::os::exit(code);
}

void abort() { sys::pal::unix::abort_internal(); }

// Widening through u32 keeps 255 as 255, never -1.
void ExitCode::exit_process() const { process::exit(i32(u32(code))); }

}  // namespace quon::std::process

extern "C" void __quon_abort() { quon::std::process::abort(); }
