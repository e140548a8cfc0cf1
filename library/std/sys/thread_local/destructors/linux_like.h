// Thread-local destructors: `register_` arranges for `dtor(object)` to run when the
// calling thread exits. The C library does it where it can (`__cxa_thread_atexit_impl`,
// which also keeps this library loaded until then); otherwise the pair goes on this
// thread's fallback list, which the thread-exit guard drains last-registered-first, also
// running destructors that register new ones during the drain. Registering from inside
// the allocator while the list is being changed is a fatal error ("the global allocator
// may not use TLS with destructors").
//
//   register_(&value, destroy_value);
#pragma once

#include "core/export.h"
#include "core/types.h"

namespace quon::std::sys::thread_local_::destructors::linux_like {

using Dtor = void (*)(void*);

// Called by the inline code of the thread-local storage types (native/eager.h), so that
// programs' own thread-locals register their destructors the same way.
QUON_EXPORT void register_(void* object, Dtor dtor);
// Registers on the fallback list even where the C library could do it (tests use it to
// pin the fallback's order).
void register_fallback(void* object, Dtor dtor);

// Drains this thread's fallback list (the thread-exit guard calls it).
void run_fallback_list();

}  // namespace quon::std::sys::thread_local_::destructors::linux_like
