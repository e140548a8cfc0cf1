#include "alloc/alloc.h"
#include "core/panicking.h"
#include "std/panicking.h"
#include "std/panicking/panic_count.h"

namespace quon::std::panicking {

constinit Hook HOOK{};

namespace {

constexpr Str MODIFY_WHILE_PANICKING = "cannot modify the panic hook from a panicking thread"_s;

void run_default_hook(void*, const PanicHookInfo* info) { default_hook(info); }

// The callable `take_hook` hands out when no custom hook is set: zero-sized, so dropping it
// frees nothing.
constexpr HookVTable DEFAULT_HOOK_VTABLE{VTableHeader{nullptr, 0, 1}, run_default_hook};

void check_not_panicking() {
  if (!panic_count::count_is_zero()) core::panicking::panic(MODIFY_WHILE_PANICKING, QUON_HERE);
}

}  // namespace

void set_hook(BoxedHook hook) {
  check_not_panicking();
  DynRef<HookVTable> incoming = hook.into_raw();
  DynRef<HookVTable> previous;
  {
    sys::sync::rwlock::futex::RwLock::WriteGuard writing{HOOK.lock};
    previous = HOOK.custom;
    HOOK.custom = incoming;
  }
  // Destroyed outside the lock: its destructor may panic or take other locks.
  if (previous.vtable != nullptr) BoxedHook::from_raw(previous);
}

BoxedHook take_hook() {
  check_not_panicking();
  DynRef<HookVTable> previous;
  {
    sys::sync::rwlock::futex::RwLock::WriteGuard writing{HOOK.lock};
    previous = HOOK.custom;
    HOOK.custom = DynRef<HookVTable>{nullptr, nullptr};
  }
  if (previous.vtable != nullptr) return BoxedHook::from_raw(previous);
  return BoxedHook::from_raw(DynRef<HookVTable>{reinterpret_cast<void*>(usize(1)), &DEFAULT_HOOK_VTABLE});
}

}  // namespace quon::std::panicking
