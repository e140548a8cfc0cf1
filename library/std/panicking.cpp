/*
 * Takes a panic from its payload through the hook to unwinding or abort. `begin_panic` wraps a
 * message as a payload and calls `panic_with_hook`, which lets `run_hook` count the panic and call
 * the hook, then passes the payload to `quon_panic` to start unwinding. The per-thread panic count
 * ties these together: it is raised before the hook runs, detects a panic inside the hook, and
 * stays raised when the hook returns normally. Paths that must not unwind write a message to
 * standard error and abort.
 */
#include "std/panicking.h"

#include "alloc/string.h"
#include "core/fmt/arguments.h"
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "panic_unwind/exception.h"
#include "std/panicking/begin_panic_payload.h"
#include "std/panicking/panic_count.h"
#include "std/process.h"
#include "std/rt/fatal.h"
#include "std/sys/backtrace.h"
#include "std/sys/stdio/unix.h"


namespace quon::std::panicking {

namespace {

using core::fmt::format_args::arg;
using core::fmt::format_args::Args;
using core::panic::PanicPayload;

constexpr Str NOT_A_STRING = "Box<dyn Any>"_s;
constexpr Str NON_UNWINDING = "thread caused non-unwinding panic. aborting.\n"_s;
constexpr core::fmt::format_args::Literal FAILED_TO_INITIATE{
    "fatal runtime error: failed to initiate panic, error {}, aborting\n"};

core::fmt::Result display_payload(const void* p, core::fmt::Formatter* f) {
  auto* payload = static_cast<const PanicPayload*>(p);
  return payload->vtable->fmt(payload->data, f);
}

// Used when the count refuses every panic, so no hook runs. Unlike `abort_panic_in_hook`, it
// formats the payload through its table, which can run the payload's own formatting code.
[[noreturn]] void abort_always(PanicPayload payload, const Location* location) {
  Args<"aborting due to panic at {}:\n{}\n"> a{
      arg(location, core::panic::location::display_location), arg(&payload, display_payload)};
  sys::stdio::unix::Stderr err;
  (void)err.write_fmt(a.get());
  process::abort();
}

// The payload is not formatted here: formatting it may be what panicked.
[[noreturn]] void abort_panic_in_hook(PanicPayload payload, const Location* location) {
  Str message = payload.vtable->as_str(payload.data);
  // A null pointer means the payload offers no plain text; the message line is then left blank.
  // `Payload<T>` answers this way even when it holds a string.
  if (message.ptr == nullptr) message = ""_s;
  Args<"panicked at {}:\n{}\nthread panicked while processing panic. aborting.\n"> a{
      arg(location, core::panic::location::display_location),
      arg(&message, core::fmt::display_str)};
  sys::stdio::unix::Stderr err;
  (void)err.write_fmt(a.get());
  process::abort();
}

// Ends this thread's run of the hook, also when the hook leaves by unwinding (a
// `resume_unwind` inside it, caught further out). Then this panic is never raised, so the
// count it added goes too, and so does the payload if its owner asked; the exception that
// does leave carries its own.
struct HookRun {
  PanicPayload payload;
  OnHookUnwind on_unwind;
  // Stays false if the hook unwinds, which is how the destructor tells the two exits apart.
  bool returned = false;
  HookRun(PanicPayload p, OnHookUnwind o) : payload(p), on_unwind(o) {}
  HookRun(const HookRun&) = delete;
  HookRun& operator=(const HookRun&) = delete;
  ~HookRun() {
    // Needed on both exits: without it a later panic on this thread would still look like one
    // raised inside the hook.
    panic_count::finished_panic_hook();
    if (returned) return;
    // Reached only when the hook unwound. After a normal return the count must stay raised,
    // because the panic is about to be raised and `panicking()` reads it.
    panic_count::decrease();
    if (on_unwind == OnHookUnwind::DropPayload)
      core::dynamic::drop_in_place(payload.data, &payload.header());
  }
};

}  // namespace

// Matches the exact type, so other string-like types get the fixed text. For an owned `String` the
// result points into the payload and must not be used after the payload is destroyed.
Str payload_as_str(core::any::AnyRef payload) {
  core::any::TypeId id = payload.vtable->type_id(payload.data);
  if (id == core::any::type_id_of<Str>()) return *static_cast<const Str*>(payload.data);
  if (id == core::any::type_id_of<::quon::alloc::string::String>())
    return static_cast<const ::quon::alloc::string::String*>(payload.data)->as_str();
  return NOT_A_STRING;
}

void run_hook(PanicPayload payload, const Location* location, bool can_unwind,
              bool force_no_backtrace, OnHookUnwind on_unwind) {
  // Must come before the hook: true marks this thread as being inside it, so a nested panic gets a
  // verdict here and aborts instead of running the hook again.
  Option<panic_count::MustAbort> verdict = panic_count::increase(true);
  if (verdict.is_some()) {
    if (*verdict == panic_count::MustAbort::AlwaysAbort) abort_always(payload, location);
    abort_panic_in_hook(payload, location);
  }

  {
    // Declared before the read guard so that it is destroyed after it: the lock is released first,
    // and a payload dropped by `HookRun` is destroyed with the lock no longer held.
    HookRun running{payload, on_unwind};
    sys::sync::rwlock::futex::RwLock::ReadGuard reading{HOOK.lock};
    PanicHookInfo info{payload.vtable->get(payload.data), location, can_unwind,
                       force_no_backtrace};
    if (HOOK.custom.vtable != nullptr)
      HOOK.custom.vtable->call(HOOK.custom.data, &info);
    else
      default_hook(&info);
    running.returned = true;
  }

  // The hook has already reported the panic, so this adds only the reason for the abort.
  if (!can_unwind) {
    sys::stdio::unix::Stderr err;
    (void)err.write_all(NON_UNWINDING.ptr, NON_UNWINDING.len);
    process::abort();
  }
}
void panic_with_hook(PanicPayload payload, const Location* location, bool can_unwind,
                     bool force_no_backtrace) {
  // Uses the default `Keep`: if the hook unwinds, the payload is left to the frame that owns it,
  // such as the lambda in `begin_panic`.
  run_hook(payload, location, can_unwind, force_no_backtrace);
  quon_panic(payload.data, payload.vtable);
}

bool panicking() { return !panic_count::count_is_zero(); }

void begin_panic(Str message, const Location* location) {
  struct Args {
    Str message;
    const Location* location;
  } args{message, location};
  // The marker function takes a plain function pointer and one `void*`, so the lambda captures
  // nothing and gets its inputs through `args`. The payload lives in the lambda's frame, which
  // stays in place until unwinding starts.
  sys::backtrace::__quon_end_short_backtrace(
      [](void* p) {
        auto* a = static_cast<Args*>(p);
        begin_panic_payload::Payload<Str> payload{a->message};
        panic_with_hook(payload.as_panic_payload(), a->location, true, false);
      },
      &args);
  __builtin_unreachable();
}

constinit const BeginPanicFn EMPTY_PANIC = &begin_panic;

namespace {

// Kept out of `quon_panic`, so that its frame, which the unwinder walks on every panic, is
// set up by a few instructions with a short call-frame program.
[[noreturn, gnu::cold, gnu::noinline]] void failed_to_initiate(u32 code) {
  namespace fmt = core::fmt;
  fmt::format_args::Args<FAILED_TO_INITIATE> a{fmt::format_args::arg(&code, fmt::num::display_u32)};
  rt::rtabort_fmt(a.get());
}

}  // namespace

}  // namespace quon::std::panicking

extern "C" void quon_panic(void* payload_data,
                           const quon::core::panic::PanicPayloadVTable* payload_vtable) {
  // A raise that succeeds does not come back here, so a returned value is the code of a failed
  // start.
  quon::std::panicking::failed_to_initiate(__quon_start_panic(payload_data, payload_vtable));
}
