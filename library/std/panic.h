// Panics as seen from programs: the hook's view of a panic (`PanicHookInfo`), owned panic
// payloads, `catch_unwind`, `resume_unwind`, and the backtrace style of the default hook.
//
// A payload travels as an owned, heap-allocated dynamically typed value (`AnyBox`):
// `catch_unwind` hands it back as the error result, `resume_unwind` takes it to raise the
// same panic again without running the hook. The backtrace style is read once from
// "QUON_BACKTRACE" and cached; `set_backtrace_style` overrides it.
//
//   auto r = std::panic::catch_unwind([&] { return risky(); });
//   if (r.is_err()) Str why = std::panicking::payload_as_str(r.err().get());
//   std::panic::resume_unwind(::std::move(r.err()));   // raise it again
#pragma once

#include <type_traits>
#include <utility>

#include "alloc/boxed.h"
#include "core/any.h"
#include "core/export.h"
#include "core/intrinsics/catch_unwind.h"
#include "core/option.h"
#include "core/panic/location.h"
#include "core/result.h"
#include "core/types.h"
#include "std/panicking/catch_unwind.h"

namespace quon::std::panic {

// What a hook receives. `payload` is borrowed for the hook's run.
struct PanicHookInfo {
  core::any::AnyRef payload;
  const Location* location;
  bool can_unwind;
  bool force_no_backtrace;
};
static_assert(sizeof(PanicHookInfo) == 16);

// "panicked at {location}", then ":\n{text}" only when the payload is a string.
QUON_EXPORT core::fmt::Result display_panic_hook_info(const void* info /* PanicHookInfo* */,
                                                      core::fmt::Formatter* f);

enum class BacktraceStyle : u8 { Short = 0, Full = 1, Off = 2 };

// The cached style; decided from "QUON_BACKTRACE" on first use: unset or "0" Off, "full"
// Full, anything else Short.
QUON_EXPORT Option<BacktraceStyle> get_backtrace_style();
QUON_EXPORT void set_backtrace_style(BacktraceStyle style);

// Raises the panic again with `payload`, counting it but running no hook and printing
// nothing.
[[noreturn]] QUON_EXPORT void resume_unwind(AnyBox payload);

// Runs `f`; its result, or the payload of a panic that unwound out of it. A `void` callable
// gives `Unit`.
template <class F>
auto catch_unwind(F&& f) {
  using Raw = decltype(f());
  using R = ::std::conditional_t<::std::is_void_v<Raw>, Unit, Raw>;
  struct State {
    ::std::remove_reference_t<F>* f;
    Option<R> result;
    AnyBox payload;  // empty unless a panic was caught
  };
  State state{&f, None, AnyBox::from_raw(core::any::AnyRef{nullptr, nullptr})};
  i32 caught = core::intrinsics::catch_unwind(
      [](void* d) {
        auto* s = static_cast<State*>(d);
        if constexpr (::std::is_void_v<Raw>) {
          (*s->f)();
          s->result.emplace(Unit{});
        } else {
          s->result.emplace((*s->f)());
        }
      },
      &state,
      [](void* d, void* exception) {
        static_cast<State*>(d)->payload = panicking::catch_unwind::cleanup(exception);
      });
  if (caught != 0) return core::result::Result<R, AnyBox>(Err(::std::move(state.payload)));
  return core::result::Result<R, AnyBox>(Ok(::std::move(*state.result)));
}

}  // namespace quon::std::panic
