// The panic runtime: from a panic's payload to the hook and then to unwinding or abort.
//
// `panic_with_hook` counts the panic, runs the hook (a custom one set with `set_hook`, else
// `default_hook`) under the read side of `HOOK`, and then aborts (non-unwinding panics)
// or hands the payload to `quon_panic`, where unwinding starts. A panic inside the hook,
// or one after the always-abort flag was set, aborts with a fixed message and no hook.
// `payload_as_str` names a payload's text: a static string slice, an owned `String`, or
// "Box<dyn Any>".
//
//   std::panicking::set_hook(std::panicking::make_hook([](const PanicHookInfo*) {}));
//   std::panicking::begin_panic("explicit panic"_s, QUON_HERE);
#pragma once

#include <new>
#include <utility>

#include "alloc/boxed.h"
#include "core/any.h"
#include "core/dynamic.h"
#include "core/export.h"
#include "core/panic/location.h"
#include "core/panic/panic_payload.h"
#include "core/str.h"
#include "std/panic.h"
#include "std/sys/sync/rwlock/futex.h"

namespace quon::std::panicking {

using panic::PanicHookInfo;
using HookVTable = FnVTable<void, const PanicHookInfo*>;

// An owned hook: a heap-allocated callable (or a zero-sized one) with its table.
using BoxedHook = ::quon::alloc::boxed::DynBox<HookVTable>;

// Moves `f` (callable with `const PanicHookInfo*`) to the heap as a hook.
template <class F>
BoxedHook make_hook(F f) {
  return BoxedHook::make(::std::move(f), &::quon::alloc::boxed::fn_vtable_of<F, void, const PanicHookInfo*>);
}

// The hook slot: none means the default hook. Hooks run under the read side of `lock`;
// replacing the hook takes the write side.
struct Hook {
  sys::sync::rwlock::futex::RwLock lock;
  DynRef<HookVTable> custom;  // vtable null: default
};
extern constinit Hook HOOK;

// Replaces the hook; the previous custom hook is destroyed after the lock is released.
// Panics with "cannot modify the panic hook from a panicking thread" on a panicking thread.
QUON_EXPORT void set_hook(BoxedHook hook);
// Takes the hook out, leaving the default in place; with none set, a callable that runs
// `default_hook`. Same panicking-thread check as `set_hook`.
QUON_EXPORT BoxedHook take_hook();

// "\nthread '{name}' ({tid}) panicked at {location}:\n{message}\n" to standard error, then
// the backtrace or the one-time note, all under the backtrace lock.
QUON_EXPORT void default_hook(const PanicHookInfo* info);

// The text of a payload: a static string slice, an owned `String`, else "Box<dyn Any>".
QUON_EXPORT Str payload_as_str(core::any::AnyRef payload);

// Who destroys the payload when the hook leaves by unwinding (a `resume_unwind` inside it,
// caught further out): its owner's frame (`Keep`), or `run_hook` on the way out
// (`DropPayload`), for an owner that keeps no cleanup of its own on the unwinder's path.
// Only a payload whose destructor cannot panic may be dropped so.
enum class OnHookUnwind : u8 { Keep, DropPayload };

// The part of `panic_with_hook` before unwinding: counts the panic, runs the hook, and
// aborts where the panic must not unwind. Returning means: raise `payload` now. Library
// callers that raise it themselves keep their own frame off the unwinder's path.
void run_hook(core::panic::PanicPayload payload, const Location* location, bool can_unwind,
              bool force_no_backtrace, OnHookUnwind on_unwind = OnHookUnwind::Keep);

[[noreturn]] QUON_EXPORT void panic_with_hook(core::panic::PanicPayload payload,
                                              const Location* location, bool can_unwind,
                                              bool force_no_backtrace);

// A panic whose payload is the static string `message` (unwinding, backtrace allowed).
[[noreturn, gnu::cold]] QUON_EXPORT void begin_panic(Str message, const Location* location);
// `begin_panic` by address, for compiled code that needs a panic function pointer.
using BeginPanicFn = void (*)(Str, const Location*);
QUON_EXPORT extern const BeginPanicFn EMPTY_PANIC;

// True when this thread is panicking (unwinding or in its hook).
QUON_EXPORT bool panicking();

}  // namespace quon::std::panicking

// Starts unwinding with the payload (data, table); never returns. On failure to start, a
// fatal runtime error with the unwinder's reason code.
extern "C" [[noreturn]] QUON_EXPORT void quon_panic(
    void* payload_data, const quon::core::panic::PanicPayloadVTable* payload_vtable);
