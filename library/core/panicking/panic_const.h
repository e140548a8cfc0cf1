// Panics with constant messages that compiled code emits for checked arithmetic and for
// resumed coroutines, async functions and generators. Each takes only the caller's
// location and unwinds.
//
//   if (__builtin_add_overflow(a, b, &r)) panic_const::panic_const_add_overflow(QUON_HERE);
#pragma once

#include "core/export.h"
#include "core/panic/location.h"

namespace quon::core::panicking::panic_const {

#define QUON_PANIC_CONST(name) \
  [[noreturn, gnu::cold]] QUON_EXPORT void name(const Location* location);
QUON_PANIC_CONST(panic_const_add_overflow)
QUON_PANIC_CONST(panic_const_sub_overflow)
QUON_PANIC_CONST(panic_const_mul_overflow)
QUON_PANIC_CONST(panic_const_div_overflow)
QUON_PANIC_CONST(panic_const_rem_overflow)
QUON_PANIC_CONST(panic_const_neg_overflow)
QUON_PANIC_CONST(panic_const_shl_overflow)
QUON_PANIC_CONST(panic_const_shr_overflow)
QUON_PANIC_CONST(panic_const_div_by_zero)
QUON_PANIC_CONST(panic_const_rem_by_zero)
QUON_PANIC_CONST(panic_const_coroutine_resumed)
QUON_PANIC_CONST(panic_const_coroutine_resumed_panic)
QUON_PANIC_CONST(panic_const_coroutine_resumed_drop)
QUON_PANIC_CONST(panic_const_async_fn_resumed)
QUON_PANIC_CONST(panic_const_async_fn_resumed_panic)
QUON_PANIC_CONST(panic_const_async_fn_resumed_drop)
QUON_PANIC_CONST(panic_const_async_gen_fn_resumed)
QUON_PANIC_CONST(panic_const_async_gen_fn_resumed_panic)
QUON_PANIC_CONST(panic_const_async_gen_fn_resumed_drop)
QUON_PANIC_CONST(panic_const_gen_fn_none)
QUON_PANIC_CONST(panic_const_gen_fn_none_panic)
QUON_PANIC_CONST(panic_const_gen_fn_none_drop)
#undef QUON_PANIC_CONST

}  // namespace quon::core::panicking::panic_const
