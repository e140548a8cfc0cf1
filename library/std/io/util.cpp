/*
 * Formats a Repeat as fixed text, leaving out its byte value.
 */
#include "std/io/util.h"

namespace quon::std::io::util {

core::fmt::Result debug_repeat(const void*, core::fmt::Formatter* f) {
  return f->write_str("Repeat { .. }"_s);
}

}  // namespace quon::std::io::util
