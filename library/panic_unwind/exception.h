// The exception object that carries a Quon panic through the platform unwinder, and the
// C entry points that raise, catch and destroy it.
//
// The object is 44 bytes, alignment 4, on the heap (`__quon_alloc`): the unwinder's
// 32-byte header with class "KEB\0QUON", then a canary (the address of a static of this
// copy of the runtime) and the owned payload (a `dyn Any` box, held as its raw two words:
// the object is a binary record). Compiled code depends on this layout. `__quon_panic_cleanup` accepts only objects raised by this very runtime:
// anything else aborts as a foreign exception. An object destroyed by a foreign runtime
// (caught and discarded instead of rethrown) aborts too.
//
//   u32 code = __quon_start_panic(payload.data, payload.vtable);  // returns only on failure
//   AnyBox cause = AnyBox::from_raw(__quon_panic_cleanup(exception));  // in a catch frame
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/any.h"
#include "core/export.h"
#include "core/panic/panic_payload.h"
#include "core/types.h"
#include "std/sys/pal/unix/unwind.h"

namespace quon::panic_unwind {

// "KEB\0QUON" in memory order, read as one little-endian 64-bit value.
inline constexpr u64 QUON_EXCEPTION_CLASS =
    u64('K') | u64('E') << 8 | u64('B') << 16 | u64(0) << 24 | u64('Q') << 32 |
    u64('U') << 40 | u64('O') << 48 | u64('N') << 56;

struct Exception {
  std::sys::pal::unix::unwind::UnwindException header;
  const u8* canary;
  core::any::AnyRef cause;  // owned by the object: raw pair of an `AnyBox`
};
static_assert(sizeof(Exception) == 44 && alignof(Exception) == 4);
static_assert(offsetof(Exception, header.exception_class) == 0);
static_assert(offsetof(Exception, header.exception_cleanup) == 8);
static_assert(offsetof(Exception, header.private_) == 12);
static_assert(offsetof(Exception, canary) == 32);
static_assert(offsetof(Exception, cause) + offsetof(core::any::AnyRef, data) == 36);
static_assert(offsetof(Exception, cause) + offsetof(core::any::AnyRef, vtable) == 40);
static_assert(::std::is_trivially_copyable_v<Exception>);

}  // namespace quon::panic_unwind

extern "C" {
// Boxes the payload (its `take_box`) into a new exception and raises it. Returns the
// unwinder's reason code when unwinding could not start (5: nothing catches it, 3: a frame
// that must not unwind or a malformed table); the object is not freed then.
QUON_EXPORT quon::u32 __quon_start_panic(
    void* payload_data, const quon::core::panic::PanicPayloadVTable* payload_table);
// Takes the payload back out of a caught exception and frees the object; the caller owns the
// payload (the raw pair of an `AnyBox`). Foreign exceptions and exceptions of another copy
// of the runtime abort.
QUON_EXPORT quon::core::any::AnyRef __quon_panic_cleanup(void* exception);
// "Quon panics must be rethrown": a foreign runtime destroyed a Quon panic.
[[noreturn]] QUON_EXPORT void __quon_drop_panic();
// "Quon cannot catch foreign exceptions".
[[noreturn]] QUON_EXPORT void __quon_foreign_exception();
}
