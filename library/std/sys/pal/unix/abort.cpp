/*
 * Forwards to the C library's `abort`, which never returns.
 */
#include "std/sys/pal/unix/abort.h"

#include <stdlib.h>

namespace quon::std::sys::pal::unix {

void abort_internal() { ::abort(); }

}  // namespace quon::std::sys::pal::unix
