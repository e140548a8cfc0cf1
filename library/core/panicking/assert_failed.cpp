#include "core/panicking.h"

namespace quon::core::panicking {

namespace {

using fmt::Arguments;
using fmt::FormatArgument;

constexpr Str OPERATORS[] = {"=="_s, "!="_s, "matches"_s};

constexpr Str PIECES_PLAIN[] = {"assertion `left "_s, " right` failed\n  left: "_s,
                                "\n right: "_s};
constexpr Str PIECES_WITH_MESSAGE[] = {"assertion `left "_s, " right` failed: "_s,
                                       "\n  left: "_s, "\n right: "_s};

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
    FormatArgument args[] = {FormatArgument::from_value(op, fmt::display_str),
                             FormatArgument::from_value(&left, debug_dyn),
                             FormatArgument::from_value(&right, debug_dyn)};
    Arguments a = Arguments::new_v1(PIECES_PLAIN, args);
    panic_fmt(&a, location);
  }
  FormatArgument args[] = {FormatArgument::from_value(op, fmt::display_str),
                           FormatArgument::from_value(message, fmt::display_arguments),
                           FormatArgument::from_value(&left, debug_dyn),
                           FormatArgument::from_value(&right, debug_dyn)};
  Arguments a = Arguments::new_v1(PIECES_WITH_MESSAGE, args);
  panic_fmt(&a, location);
}

void assert_matches_failed(DebugRef left, Str pattern, const Arguments* message,
                           const Location* location) {
  assert_failed_inner(AssertKind::Match, left, DebugRef{&pattern, &PATTERN_VTABLE}, message,
                      location);
}

}  // namespace quon::core::panicking
