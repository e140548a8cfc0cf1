/*
 * Formats a panic for display, settles the backtrace style and raises a caught payload again. The
 * style lives in one shared atomic: a reader that finds it undecided derives it from the
 * environment and publishes it, and later calls reuse the stored value. Raising a payload again
 * bypasses the hook and goes straight to quon_panic.
 */
#include "std/panic.h"

#include <atomic>

#include "alloc/alloc.h"
#include "alloc/string.h"
#include "core/fmt/arguments.h"
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "std/panicking.h"
#include "std/panicking/panic_count.h"
#include "std/panicking/resume_unwind.h"
#include "std/sys/env/unix.h"

namespace quon::std::panic {

namespace {

using core::fmt::format_args::arg;
using core::fmt::format_args::Args;

// 0 undecided, otherwise the style plus one.
constinit ::std::atomic<u8> SHOULD_CAPTURE{0};

// A shorter value ends the loop at its terminating zero, which differs from the text's byte there,
// so nothing past it is read.
bool equals(const char* value, Str text) {
  usize i = 0;
  for (; i < text.len; ++i)
    if (value[i] != text[i]) return false;
  return value[i] == 0;
}

void style_from_env(void* out, const char* value) {
  auto* style = static_cast<BacktraceStyle*>(out);
  if (value == nullptr || equals(value, "0"_s))
    *style = BacktraceStyle::Off;
  else if (equals(value, "full"_s))
    *style = BacktraceStyle::Full;
  else
    *style = BacktraceStyle::Short;
}

}  // namespace

core::fmt::Result display_panic_hook_info(const void* self, core::fmt::Formatter* f) {
  auto* info = static_cast<const PanicHookInfo*>(self);
  Str text = panicking::payload_as_str(info->payload);
  core::any::TypeId id = info->payload.vtable->type_id(info->payload.data);
  // Tested apart from the text, because payload_as_str returns a placeholder for other types.
  bool string_payload = id == core::any::type_id_of<Str>() ||
                        id == core::any::type_id_of<::quon::alloc::string::String>();
  if (string_payload) {
    Args<"panicked at {}:\n{}"> a{arg(info->location, core::panic::location::display_location),
                                   arg(&text, core::fmt::display_str)};
    return f->write_fmt(a.get());
  }
  Args<"panicked at {}"> a{arg(info->location, core::panic::location::display_location)};
  return f->write_fmt(a.get());
}

Option<BacktraceStyle> get_backtrace_style() {
  u8 cached = SHOULD_CAPTURE.load(::std::memory_order_relaxed);
  if (cached >= 1 && cached <= 3) return BacktraceStyle(cached - 1);
  BacktraceStyle style = BacktraceStyle::Off;
  sys::env::unix::inspect_var("QUON_BACKTRACE", style_from_env, &style);
  u8 expected = 0;
  // If another thread stored a style first, the failed exchange loads it into expected and that
  // one is returned: a stored 3 gives 2, Off. A style set meanwhile is thus not overwritten.
  if (!SHOULD_CAPTURE.compare_exchange_strong(expected, u8(u8(style) + 1),
                                              ::std::memory_order_relaxed))
    return BacktraceStyle(expected - 1);
  return style;
}

void set_backtrace_style(BacktraceStyle style) {
  SHOULD_CAPTURE.store(u8(u8(style) + 1), ::std::memory_order_relaxed);
}

// The count is raised with false, as no hook runs here and nothing calls finished_panic_hook
// afterwards.
void resume_unwind(AnyBox payload) {
  (void)panicking::panic_count::increase(false);
  panicking::resume_unwind::RewrapBox rewrap{::std::move(payload)};
  quon_panic(&rewrap, &panicking::resume_unwind::REWRAP_BOX_VTABLE);
}

}  // namespace quon::std::panic
