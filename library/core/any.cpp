/*
 * Formats a type id by joining its two 64-bit halves into one number.
 */
#include "core/any.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"

namespace quon::core::any {

fmt::Result debug_type_id(const void* id, fmt::Formatter* f) {
  const TypeId* t = static_cast<const TypeId*>(id);
  U128 bits{t->lo, t->hi};
  using fmt::format_args::arg;
  // The width 34 counts the 0x prefix, which leaves 32 zero-padded digits.
  fmt::format_args::Args<"TypeId({:#034x})"> m{arg(&bits, fmt::num::lower_hex_u128)};
  return f->write_fmt(m.get());
}

}  // namespace quon::core::any
