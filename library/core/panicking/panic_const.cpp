/*
 * Defines the constant-message panics for checked arithmetic and for resuming finished coroutines,
 * async functions and generators. Each definition binds one fixed text and passes the caller's
 * location on to panicking::panic, so the report names the failing operation's position and the
 * panic may unwind.
 */
#include "core/panicking/panic_const.h"

#include "core/panicking.h"

namespace quon::core::panicking::panic_const {

// The header used a one-parameter macro of this name for the declarations and undefined it at its
// end, which lets this two-parameter form reuse the name. The text must be a string literal, as it
// goes into Str::lit.
#define QUON_PANIC_CONST(name, text) \
  void name(const Location* location) { panicking::panic(Str::lit(text), location); }
// Names here must match the header's list. One declared there but left out here would compile and
// then fail to link where it is used.
QUON_PANIC_CONST(panic_const_add_overflow, "attempt to add with overflow")
QUON_PANIC_CONST(panic_const_sub_overflow, "attempt to subtract with overflow")
QUON_PANIC_CONST(panic_const_mul_overflow, "attempt to multiply with overflow")
QUON_PANIC_CONST(panic_const_div_overflow, "attempt to divide with overflow")
QUON_PANIC_CONST(panic_const_rem_overflow, "attempt to calculate the remainder with overflow")
QUON_PANIC_CONST(panic_const_neg_overflow, "attempt to negate with overflow")
QUON_PANIC_CONST(panic_const_shl_overflow, "attempt to shift left with overflow")
QUON_PANIC_CONST(panic_const_shr_overflow, "attempt to shift right with overflow")
QUON_PANIC_CONST(panic_const_div_by_zero, "attempt to divide by zero")
QUON_PANIC_CONST(panic_const_rem_by_zero,
                 "attempt to calculate the remainder with a divisor of zero")
QUON_PANIC_CONST(panic_const_coroutine_resumed, "coroutine resumed after completion")
QUON_PANIC_CONST(panic_const_coroutine_resumed_panic, "coroutine resumed after panicking")
QUON_PANIC_CONST(panic_const_coroutine_resumed_drop, "coroutine resumed after async drop")
QUON_PANIC_CONST(panic_const_async_fn_resumed, "`async fn` resumed after completion")
QUON_PANIC_CONST(panic_const_async_fn_resumed_panic, "`async fn` resumed after panicking")
QUON_PANIC_CONST(panic_const_async_fn_resumed_drop, "`async fn` resumed after async drop")
QUON_PANIC_CONST(panic_const_async_gen_fn_resumed, "`async gen fn` resumed after completion")
QUON_PANIC_CONST(panic_const_async_gen_fn_resumed_panic,
                 "`async gen fn` resumed after panicking")
QUON_PANIC_CONST(panic_const_async_gen_fn_resumed_drop, "`async gen fn` resumed after async drop")
QUON_PANIC_CONST(panic_const_gen_fn_none,
                 "`gen fn` should just keep returning `None` after completion")
QUON_PANIC_CONST(panic_const_gen_fn_none_panic,
                 "`gen fn` should just keep returning `None` after panicking")
QUON_PANIC_CONST(panic_const_gen_fn_none_drop, "`gen fn` resumed after async drop")
#undef QUON_PANIC_CONST

}  // namespace quon::core::panicking::panic_const
