/*
 * Each function pads its own fixed text and ignores the error pointer, since the error types are
 * empty.
 */
#include "core/cell/borrow_error.h"

namespace quon::core::cell {

fmt::Result display_borrow_error(const void*, fmt::Formatter* f) {
  return f->pad(Str::lit("RefCell already mutably borrowed"));
}

fmt::Result display_borrow_mut_error(const void*, fmt::Formatter* f) {
  return f->pad(Str::lit("RefCell already borrowed"));
}

}  // namespace quon::core::cell
