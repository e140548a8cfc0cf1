#include "std/sys/exit_guard.h"

#include "core/panicking.h"
#include "core/str.h"
#include "std/sys/pal/unix/os.h"

namespace quon::std::sys::exit_guard {

constinit ::std::atomic<void*> EXITING_THREAD_ID{nullptr};

namespace {
constexpr Str REENTRANT_EXIT = "std::process::exit called re-entrantly"_s;
}

void unique_thread_exit() {
  void* this_thread = static_cast<void*>(pal::unix::os::errno_location());
  void* expected = nullptr;
  if (EXITING_THREAD_ID.compare_exchange_strong(expected, this_thread, ::std::memory_order_acq_rel,
                                                ::std::memory_order_acquire))
    return;
  if (expected == this_thread) {
    core::panicking::panic_nounwind(REENTRANT_EXIT);
  }
  // Another thread is inside glibc `exit`; it ends the process, we only wait for that.
  for (;;) pal::unix::os::pause();
}

}  // namespace quon::std::sys::exit_guard
