// Reading one environment variable in place, without copying it.
//
// `inspect_var` hands the raw bytes (or null when the variable is unset) to a callback and
// nothing else; the pointer is valid only during the callback. It allocates nothing, so the
// panic runtime can use it to decide the backtrace style. Once the environment lock
// exists, the callback runs under its read side.
//
//   bool set = false;
//   inspect_var("QUON_BACKTRACE", [](void* c, const char* v) { *(bool*)c = v; }, &set);
#pragma once

namespace quon::std::sys::env::unix {

void inspect_var(const char* key, void (*inspect)(void* ctx, const char* value), void* ctx);

}  // namespace quon::std::sys::env::unix
