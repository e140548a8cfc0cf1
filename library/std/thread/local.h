// Access to the library's thread-local values with destructors after the thread's
// destruction pass has run them: `panic_access_error` is the panic ("cannot access a
// Thread Local Storage value during or after destruction: AccessError").
//
//   T* v = STORAGE.get();  if (v == nullptr) panic_access_error(QUON_HERE);
#pragma once

#include "core/export.h"
#include "core/panic/location.h"

namespace quon::std::thread::local {

[[noreturn, gnu::cold]] QUON_EXPORT void panic_access_error(const Location* location);

}  // namespace quon::std::thread::local
