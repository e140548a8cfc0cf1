/*
 * Passes a destructor and its object through a catch frame as one pointer; if the destructor
 * unwinds, the handler ends the process, so control comes back only after a normal return.
 */
#include "std/sys/thread_local/abort_on_dtor_unwind.h"

#include "core/intrinsics/catch_unwind.h"
#include "std/sys/pal/unix/fatal.h"

namespace quon::std::sys::thread_local_::abort_on_dtor_unwind {

namespace {
struct Call {
  void (*dtor)(void*);
  void* object;
};

[[noreturn]] void unwound(void*, void*) { QUON_RTABORT("thread local panicked on drop"); }
}  // namespace

void run_guarded(void (*dtor)(void*), void* object) {
  Call call{dtor, object};
  (void)core::intrinsics::catch_unwind(
      [](void* c) {
        auto* call = static_cast<Call*>(c);
        call->dtor(call->object);
      },
      &call, unwound);
}

}  // namespace quon::std::sys::thread_local_::abort_on_dtor_unwind
