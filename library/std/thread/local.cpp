/*
 * Raises the access panic with the caller's location, so the report points at the failed access.
 */
#include "std/thread/local.h"

#include "core/panicking.h"

namespace quon::std::thread::local {

void panic_access_error(const Location* location) {
  core::panicking::panic(
      "cannot access a Thread Local Storage value during or after destruction: AccessError"_s,
      location);
}

}  // namespace quon::std::thread::local
