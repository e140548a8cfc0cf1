/*
 * Prints ranges by joining the bounds' own Debug output with "..". The usize form wraps its two
 * fields as Debug references and shares the generic path, so 2 and 5 print as "2..5".
 */
#include "core/ops/range.h"

#include "core/fmt/num.h"

namespace quon::core::ops::range {

namespace {
constexpr fmt::FmtVTable USIZE_DEBUG{{nullptr, sizeof(usize), alignof(usize)},
                                     &fmt::num::debug_usize};
}  // namespace

fmt::Result debug_range_full(const void*, fmt::Formatter* f) {
  return f->write_str(Str::lit(".."));
}

fmt::Result debug_range(fmt::DebugRef start, fmt::DebugRef end, fmt::Formatter* f) {
  // The first failed write ends the output, and text already written stays.
  if (start.vtable->fmt(start.data, f) != fmt::Result::Ok) return fmt::Result::Err;
  if (f->write_str(Str::lit("..")) != fmt::Result::Ok) return fmt::Result::Err;
  return end.vtable->fmt(end.data, f);
}

fmt::Result debug_range_usize(const void* r, fmt::Formatter* f) {
  // The cast only satisfies the reference's mutable data pointer.
  RangeUsize* range = const_cast<RangeUsize*>(static_cast<const RangeUsize*>(r));
  return debug_range(fmt::DebugRef{&range->start, &USIZE_DEBUG},
                     fmt::DebugRef{&range->end, &USIZE_DEBUG}, f);
}

}  // namespace quon::core::ops::range
