/*
 * Looks the variable up with `getenv` and passes that pointer straight on.
 */
#include "std/sys/env/unix.h"

#include <stdlib.h>

namespace quon::std::sys::env::unix {

void inspect_var(const char* key, void (*inspect)(void* ctx, const char* value), void* ctx) {
  inspect(ctx, ::getenv(key));
}

}  // namespace quon::std::sys::env::unix
