#include "std/sys/pal/unix/os.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include "std/sys/exit_guard.h"

namespace quon::std::sys::pal::unix::os {

void exit(i32 code) {
  exit_guard::unique_thread_exit();
  ::exit(code);
}

int* errno_location() { return __errno_location(); }

void pause() { (void)::pause(); }

}  // namespace quon::std::sys::pal::unix::os
