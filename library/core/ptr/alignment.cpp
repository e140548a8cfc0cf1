/*
 * Formats an alignment as its decimal value followed by the shift that produces it.
 */
#include "core/ptr/alignment.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"

namespace quon::core::ptr::alignment {

fmt::Result debug_alignment(const void* a, fmt::Formatter* f) {
  usize align = *static_cast<const usize*>(a);
  // In a power of two the trailing zero bits are the exponent: 8 is binary 1000, giving 3.
  u32 log2 = u32(__builtin_ctz(align));
  using fmt::format_args::arg;
  fmt::format_args::Args<"{:?} (1 << {:?})"> m{arg(&align, fmt::num::debug_usize),
                                               arg(&log2, fmt::num::debug_u32)};
  return f->write_fmt(m.get());
}

}  // namespace quon::core::ptr::alignment
