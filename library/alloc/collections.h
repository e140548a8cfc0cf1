// `TryReserveError`: why a fallible reservation of a collection failed — the computed
// capacity exceeded the collection's maximum, or the allocator returned null for a layout.
//
// Two words: the layout that failed, with alignment 0 standing for capacity overflow (no
// valid layout has alignment 0). Infallible interfaces never return it; they panic with
// "capacity overflow" or report the allocation failure instead.
//
//   core::result::Result<Unit, TryReserveError> r = s.try_reserve(n);
//   if (r.is_err() && r.err().is_capacity_overflow()) ...
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/alloc/layout.h"
#include "core/export.h"
#include "core/fmt/formatter.h"

namespace quon::alloc::collections {

enum class TryReserveErrorKind : u8 { CapacityOverflow = 0, AllocError = 1 };

struct TryReserveError {
  Layout layout;  // align 0: capacity overflow

  static constexpr TryReserveError capacity_overflow() { return TryReserveError{Layout{0, 0}}; }
  static constexpr TryReserveError alloc_error(Layout failed) { return TryReserveError{failed}; }

  constexpr bool is_capacity_overflow() const { return layout.align == 0; }
  constexpr TryReserveErrorKind kind() const {
    return is_capacity_overflow() ? TryReserveErrorKind::CapacityOverflow
                                  : TryReserveErrorKind::AllocError;
  }
  constexpr bool operator==(const TryReserveError&) const = default;
};
static_assert(sizeof(TryReserveError) == 8);
static_assert(offsetof(TryReserveError, layout) == 0);
static_assert(::std::is_trivially_copyable_v<TryReserveError>);

// Display: "memory allocation failed" and the reason (raw text, no padding).
QUON_EXPORT core::fmt::Result display_try_reserve_error(const void* self /* TryReserveError* */,
                                                        core::fmt::Formatter* f);

}  // namespace quon::alloc::collections
