/*
 * Formats WouldBlock without reading the value pointer, which is why the poison module's formatter
 * can pass null.
 */
#include "std/sync/nonpoison.h"

namespace quon::std::sync::nonpoison {

core::fmt::Result display_would_block(const void*, core::fmt::Formatter* f) {
  return f->pad("try_lock failed because the operation would block"_s);
}

core::fmt::Result debug_would_block(const void*, core::fmt::Formatter* f) {
  return f->write_str("WouldBlock"_s);
}

}  // namespace quon::std::sync::nonpoison
