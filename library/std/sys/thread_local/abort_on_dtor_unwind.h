// Thread-local destructors must not unwind: they run from the C library's thread-exit
// pass, which has no frame to unwind into. `run_guarded` calls one inside a catch frame;
// should it unwind, the process ends with "fatal runtime error: thread local panicked on
// drop, aborting" (the panic hook has already reported the panic itself).
//
//   run_guarded(destroy_value, &value);
#pragma once

#include "core/export.h"

namespace quon::std::sys::thread_local_::abort_on_dtor_unwind {

// Called by the inline code of the thread-local storage types (native/eager.h).
QUON_EXPORT void run_guarded(void (*dtor)(void*), void* object);

}  // namespace quon::std::sys::thread_local_::abort_on_dtor_unwind
