/*
 * Renders a reservation error as text in two pieces: a shared allocation-failure prefix, then a
 * reason chosen by whether the stored alignment is 0.
 */
#include "alloc/collections.h"

#include "core/alloc.h"

namespace quon::alloc::collections {

namespace {
constexpr Str CAPACITY_OVERFLOW_REASON =
    Str::lit(" because the computed capacity exceeded the collection's maximum");
constexpr Str ALLOC_ERROR_REASON = Str::lit(" because the memory allocator returned an error");
}  // namespace

core::fmt::Result display_try_reserve_error(const void* self, core::fmt::Formatter* f) {
  const auto* e = static_cast<const TryReserveError*>(self);
  if (f->write_str(core::alloc::ALLOC_ERROR_TEXT) != core::fmt::Result::Ok) {
    return core::fmt::Result::Err;
  }
  // Both reasons begin with a space because they continue the prefix already written.
  return f->write_str(e->is_capacity_overflow() ? CAPACITY_OVERFLOW_REASON : ALLOC_ERROR_REASON);
}

}  // namespace quon::alloc::collections
