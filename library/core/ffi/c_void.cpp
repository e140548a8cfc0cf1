/*
 * Writes a fixed name as Debug output; the value is never read.
 */
#include "core/ffi/c_void.h"

namespace quon::core::ffi {

fmt::Result debug_c_void(const void*, fmt::Formatter* f) {
  return f->write_str(Str::lit("c_void"));
}

}  // namespace quon::core::ffi
