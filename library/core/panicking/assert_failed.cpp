/*
 * Builds the message of a failed assertion and raises it as an unwinding panic. Operands arrive as
 * type-erased Debug references, so one function serves all operand types. A pattern assertion
 * joins the same path by wrapping its source text as the right operand.
 */
#include "core/panicking.h"

#include "core/fmt/format_args.h"

namespace quon::core::panicking {

namespace {

using fmt::Arguments;
using fmt::format_args::arg;
using fmt::format_args::Args;

// Indexed by AssertKind, so the order must follow the enum's values: Match is 2 and selects
// "matches".
constexpr Str OPERATORS[] = {"=="_s, "!="_s, "matches"_s};

// A format argument carries one data pointer, so it points at the DebugRef, and this adapter
// forwards to the operand's own table.
fmt::Result debug_dyn(const void* operand, fmt::Formatter* f) {
  auto* r = static_cast<const DebugRef*>(operand);
  return r->vtable->fmt(r->data, f);
}

// The pattern of a `matches` assertion is source text: its "Debug" is the text itself.
fmt::Result pattern_text(const void* text, fmt::Formatter* f) {
  return f->write_str(*static_cast<const Str*>(text));
}
constexpr fmt::FmtVTable PATTERN_VTABLE{dynamic::header_of<Str>(), pattern_text};

}  // namespace

void assert_failed_inner(AssertKind kind, DebugRef left, DebugRef right,
                         const Arguments* message, const Location* location) {
  const Str* op = &OPERATORS[usize(kind)];
  if (message == nullptr) {
    // The format string is a template argument, so the optional message needs a second format.
    // This branch never falls through, because panic_fmt does not return.
    Args<"assertion `left {} right` failed\n  left: {:?}\n right: {:?}"> m{
        arg(op, fmt::display_str), arg(&left, debug_dyn), arg(&right, debug_dyn)};
    panic_fmt(m.get(), location);
  }
  Args<"assertion `left {} right` failed: {}\n  left: {:?}\n right: {:?}"> m{
      arg(op, fmt::display_str), arg(message, fmt::display_arguments), arg(&left, debug_dyn),
      arg(&right, debug_dyn)};
  panic_fmt(m.get(), location);
}

void assert_matches_failed(DebugRef left, Str pattern, const Arguments* message,
                           const Location* location) {
  // Pointing at the by-value pattern is sound because the callee never returns.
  assert_failed_inner(AssertKind::Match, left, DebugRef{&pattern, &PATTERN_VTABLE}, message,
                      location);
}

}  // namespace quon::core::panicking
