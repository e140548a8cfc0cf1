/*
 * Pads one fixed text, so the error pointer is never read.
 */
#include "core/alloc.h"

namespace quon::core::alloc {

fmt::Result display_alloc_error(const void*, fmt::Formatter* f) {
  return f->pad(ALLOC_ERROR_TEXT);
}

}  // namespace quon::core::alloc
