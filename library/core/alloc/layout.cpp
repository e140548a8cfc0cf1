/*
 * Displays the layout error by padding one constant text, without reading the error object.
 */
#include "core/alloc/layout.h"

namespace quon::core::alloc::layout {

namespace {
constexpr Str LAYOUT_ERROR_TEXT = "invalid parameters to Layout::from_size_align"_s;
}

fmt::Result display_layout_error(const void*, fmt::Formatter* f) {
  return f->pad(LAYOUT_ERROR_TEXT);
}

}  // namespace quon::core::alloc::layout
