#include "panic_unwind/exception.h"

#include "alloc/alloc.h"
#include "alloc/boxed.h"
#include "core/intrinsics/abort_on_unwind.h"
#include "std/sys/pal/unix/fatal.h"

using namespace quon;
using quon::alloc::boxed::AnyBox;
using quon::core::intrinsics::UnwindGuard;
using quon::panic_unwind::Exception;
using quon::panic_unwind::QUON_EXCEPTION_CLASS;
namespace unwind = quon::std::sys::pal::unix::unwind;

namespace {

constexpr Layout EXCEPTION_LAYOUT{sizeof(Exception), alignof(Exception)};

// Only the address matters: it tells this copy of the runtime's exceptions from those of
// another copy loaded into the same process.
constinit u8 CANARY = 0;

// The payload's destructor is foreign code that may panic, so it always runs inside a
// no-unwind guard; this is the guard's callback. It is handed the raw pair of the
// payload's box and drops it as its owner. Until then the pair stays raw: `PayloadGuard`
// is destroyed while a panic unwinds, where destroying an owner whose destructor may
// panic is not allowed.
void drop_payload(void* raw) {
  AnyBox dropped = AnyBox::from_raw(*static_cast<core::any::AnyRef*>(raw));
}

// Owns the boxed payload (its raw pair) until the exception object has taken it over; if
// the allocation-failure path unwinds, the payload is dropped on the way out.
struct PayloadGuard {
  core::any::AnyRef box;
  bool armed = true;
  ~PayloadGuard() {
    if (armed) core::intrinsics::abort_on_unwind(drop_payload, &box, UnwindGuard::InCleanup);
  }
};

// Called by the unwinder or a foreign runtime when it destroys our exception instead of
// handing it back to a Quon catch frame.
void exception_cleanup(unwind::ReasonCode, unwind::UnwindException* header) {
  Exception* exception = reinterpret_cast<Exception*>(header);
  core::any::AnyRef cause = exception->cause;
  core::intrinsics::abort_on_unwind(drop_payload, &cause, UnwindGuard::CannotUnwind);
  __quon_dealloc(exception, EXCEPTION_LAYOUT.size, EXCEPTION_LAYOUT.align);
  __quon_drop_panic();
}

}  // namespace

extern "C" u32 __quon_start_panic(void* payload_data,
                                  const core::panic::PanicPayloadVTable* payload_table) {
  Exception* exception;
  {
    PayloadGuard payload{payload_table->take_box(payload_data)};
    void* memory = __quon_alloc(EXCEPTION_LAYOUT.size, EXCEPTION_LAYOUT.align);
    if (memory == nullptr) alloc::alloc::handle_alloc_error(EXCEPTION_LAYOUT);
    payload.armed = false;

    exception = static_cast<Exception*>(memory);
    *exception = Exception{
        {QUON_EXCEPTION_CLASS, exception_cleanup, {0, 0, 0, 0, 0}},
        &CANARY,
        payload.box,
    };
  }
  // Raised outside the guard's scope: a cleanup around this call would stop the unwinder
  // in this frame and make it resume from here, one more walk for every panic.
  return _Unwind_RaiseException(&exception->header);
}

extern "C" core::any::AnyRef __quon_panic_cleanup(void* raw) {
  Exception* exception = static_cast<Exception*>(raw);
  if (exception->header.exception_class != QUON_EXCEPTION_CLASS) {
    // Another language's exception: its own runtime destroys it.
    _Unwind_DeleteException(&exception->header);
    __quon_foreign_exception();
  }
  // Ours in format, but raised by another copy of the runtime: not ours to free.
  if (exception->canary != &CANARY) __quon_foreign_exception();

  core::any::AnyRef cause = exception->cause;
  __quon_dealloc(exception, EXCEPTION_LAYOUT.size, EXCEPTION_LAYOUT.align);
  return cause;
}

extern "C" void __quon_drop_panic() { QUON_RTABORT("Quon panics must be rethrown"); }

extern "C" void __quon_foreign_exception() {
  QUON_RTABORT("Quon cannot catch foreign exceptions");
}
