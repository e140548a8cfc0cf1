/*
 * Prints an address through the hexadecimal integer formatter, adjusting the formatter's options
 * for that one call.
 */
#include "core/fmt/pointer.h"

#include "core/fmt/num.h"

namespace quon::core::fmt {

namespace {
// "0x" and 8 digits: a full 32-bit address.
constexpr u16 FULL_WIDTH = 10;
}  // namespace

Result pointer_fmt_inner(usize address, Formatter* f) {
  FormattingOptions saved = f->options;
  // The caller's flag has to be read before ALTERNATE is forced on below, or every address would
  // be zero-padded.
  if (f->alternate()) {
    f->options.flags |= flags::SIGN_AWARE_ZERO_PAD;
    if (!(f->options.flags & flags::WIDTH)) {
      f->options.flags |= flags::WIDTH;
      f->options.width = FULL_WIDTH;
    }
  }
  // The prefix is always written.
  f->options.flags |= flags::ALTERNATE;
  Result r = num::lower_hex_usize(&address, f);
  f->options = saved;
  return r;
}

Result pointer_ptr(const void* p, Formatter* f) {
  // p points at the pointer value, so one load yields the address to print.
  return pointer_fmt_inner(reinterpret_cast<usize>(*static_cast<const void* const*>(p)), f);
}

Result debug_ptr(const void* p, Formatter* f) { return pointer_ptr(p, f); }

}  // namespace quon::core::fmt
