/*
 * Passes finished fatal records straight to the Unix layer, which writes and aborts.
 */
#include "std/rt/fatal.h"

namespace quon::std::rt {

void rtabort_fmt(const core::fmt::Arguments* text) { sys::pal::unix::fatal::rtabort_fmt(text); }

void rtabort_literal(Str text) { sys::pal::unix::fatal::rtabort_literal(text); }

}  // namespace quon::std::rt
