// The platform unwinder's interface (libgcc_s), as far as the library uses it. It belongs
// to the platform layer, not to any one user: the personality routine, panic_unwind's
// exception object and, later, stack walking all include it from here.
//
// The unwinder walks the stack in two phases — search, then cleanup — and calls the
// personality routine named in each frame's unwind information. It passes exceptions
// around as a pointer to the 32-byte header below, which begins every exception object
// (ours is the 44-byte object of panic_unwind). Reason codes and action bits are the
// unwinder's numbering; the functions are the unwinder's own C entry points.
//
//   unwind::UnwindException* e = ...;          // header filled by the raiser
//   unwind::ReasonCode rc = _Unwind_RaiseException(e);   // returns only on failure
#pragma once

#include "core/types.h"

namespace quon::std::sys::pal::unix::unwind {

// What the unwinder and the personality routine tell each other.
enum ReasonCode : u32 {
  NO_REASON = 0,
  FOREIGN_EXCEPTION_CAUGHT = 1,
  FATAL_PHASE2_ERROR = 2,
  FATAL_PHASE1_ERROR = 3,
  NORMAL_STOP = 4,
  END_OF_STACK = 5,
  HANDLER_FOUND = 6,
  INSTALL_CONTEXT = 7,
  CONTINUE_UNWIND = 8,
};

// Bits of the personality routine's `actions` argument.
using Action = u32;
inline constexpr Action SEARCH_PHASE = 1;
inline constexpr Action CLEANUP_PHASE = 2;
inline constexpr Action HANDLER_FRAME = 4;
inline constexpr Action FORCE_UNWIND = 8;

using ExceptionClass = u64;

struct UnwindException;
// Destroys an exception; called by `_Unwind_DeleteException` or a foreign runtime.
using ExceptionCleanupFn = void (*)(ReasonCode reason, UnwindException* exception);

// The unwinder's part of every exception object. `private_` belongs to the unwinder and
// is zero when the exception is raised.
struct UnwindException {
  ExceptionClass exception_class;
  ExceptionCleanupFn exception_cleanup;
  u32 private_[5];
};
static_assert(sizeof(UnwindException) == 32);
static_assert(alignof(UnwindException) == 4);

// Opaque: the unwinder's view of one frame while the personality routine runs.
struct UnwindContext;

// Register numbers of the two words a landing pad receives: the exception pointer in
// eax (0) and the type selector in edx (2).
inline constexpr int UNWIND_DATA_REG[2] = {0, 2};

}  // namespace quon::std::sys::pal::unix::unwind

extern "C" {
using quon_unwind_exception = quon::std::sys::pal::unix::unwind::UnwindException;
using quon_unwind_context = quon::std::sys::pal::unix::unwind::UnwindContext;
using quon_unwind_reason = quon::std::sys::pal::unix::unwind::ReasonCode;

// Starts the two-phase unwind; returns only when it could not start (no handler: 5,
// a personality error: 3).
quon_unwind_reason _Unwind_RaiseException(quon_unwind_exception* exception);
// Continues unwinding from a landing pad that only ran cleanups.
[[noreturn]] void _Unwind_Resume(quon_unwind_exception* exception);
// Calls the exception's cleanup function, if it has one.
void _Unwind_DeleteException(quon_unwind_exception* exception);

// Frame accessors for the personality routine.
const void* _Unwind_GetLanguageSpecificData(quon_unwind_context* context);
// The frame's IP; `*ip_before_insn` is set non-zero when it already points before the
// instruction (signal frames) rather than at the return address.
quon::usize _Unwind_GetIPInfo(quon_unwind_context* context, int* ip_before_insn);
quon::usize _Unwind_GetRegionStart(quon_unwind_context* context);
quon::usize _Unwind_GetTextRelBase(quon_unwind_context* context);
quon::usize _Unwind_GetDataRelBase(quon_unwind_context* context);
void _Unwind_SetGR(quon_unwind_context* context, int reg, quon::usize value);
void _Unwind_SetIP(quon_unwind_context* context, quon::usize ip);
}

// Stack walking: `_Unwind_Backtrace` calls `trace(context, data)` once per frame, innermost
// first, until it returns anything but NO_REASON or the stack ends.
extern "C" {
using quon_unwind_trace_fn = quon_unwind_reason (*)(quon_unwind_context* context, void* data);
quon_unwind_reason _Unwind_Backtrace(quon_unwind_trace_fn trace, void* data);
// The frame's return address (or the faulting address of a signal frame).
quon::usize _Unwind_GetIP(quon_unwind_context* context);
// The frame's canonical frame address: the stack pointer its caller had before the call.
quon::usize _Unwind_GetCFA(quon_unwind_context* context);
// The start of the function holding `pc`, or null when no unwind information covers it.
void* _Unwind_FindEnclosingFunction(void* pc);
}
