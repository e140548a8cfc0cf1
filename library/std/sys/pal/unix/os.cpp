#include "std/sys/pal/unix/os.h"

#include <stdlib.h>

#include "std/sys/exit_guard.h"

namespace quon::std::sys::pal::unix::os {

void exit(i32 code) {
  exit_guard::unique_thread_exit();
  ::exit(code);
}

}  // namespace quon::std::sys::pal::unix::os
