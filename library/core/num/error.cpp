/*
 * Turns the integer parsing and conversion errors into text through a formatter. The functions
 * take untyped pointers so that they fit format arguments, and cast back to the error type
 * themselves. The kind's numeric value selects its text from constant tables, while the conversion
 * error ignores its pointer because it has no state.
 */
#include "core/num/error.h"

#include "core/fmt/builders.h"

namespace quon::core::num::error {

namespace {
// Indexed by the value of IntErrorKind, as is KIND_NAMES: a new kind needs an entry at the same
// position in both.
constexpr Str DESCRIPTIONS[] = {
    Str::lit("cannot parse integer from empty string"),
    Str::lit("invalid digit found in string"),
    Str::lit("number too large to fit in target type"),
    Str::lit("number too small to fit in target type"),
    Str::lit("number would be zero for non-zero type"),
};
constexpr Str KIND_NAMES[] = {Str::lit("Empty"), Str::lit("InvalidDigit"), Str::lit("PosOverflow"),
                              Str::lit("NegOverflow"), Str::lit("Zero")};
constexpr Str TRY_FROM_TEXT = Str::lit("out of range integral type conversion attempted");

constexpr core::fmt::FmtVTable KIND_DEBUG{{nullptr, 1, 1}, &debug_int_error_kind};
constexpr core::fmt::FmtVTable UNIT_DEBUG{{nullptr, 0, 1}, &core::fmt::debug_unit};
}  // namespace

Str description(IntErrorKind kind) { return DESCRIPTIONS[u8(kind)]; }

core::fmt::Result display_parse_int_error(const void* e, core::fmt::Formatter* f) {
  return f->pad(description(static_cast<const ParseIntError*>(e)->kind));
}

core::fmt::Result debug_parse_int_error(const void* e, core::fmt::Formatter* f) {
  const ParseIntError* err = static_cast<const ParseIntError*>(e);
  // The cast only fits DebugRef's pointer type; debug_int_error_kind reads the kind through a
  // const pointer.
  core::fmt::DebugRef kind{const_cast<IntErrorKind*>(&err->kind), &KIND_DEBUG};
  return f->debug_struct_field1_finish(Str::lit("ParseIntError"), Str::lit("kind"), kind);
}

core::fmt::Result debug_int_error_kind(const void* k, core::fmt::Formatter* f) {
  return f->write_str(KIND_NAMES[u8(*static_cast<const IntErrorKind*>(k))]);
}

core::fmt::Result display_try_from_int_error(const void*, core::fmt::Formatter* f) {
  return f->pad(TRY_FROM_TEXT);
}

core::fmt::Result debug_try_from_int_error(const void*, core::fmt::Formatter* f) {
  // The unit value has no data, so a static byte gives the reference an address to hold.
  static constexpr char UNIT = 0;
  core::fmt::DebugRef unit{const_cast<char*>(&UNIT), &UNIT_DEBUG};
  return f->debug_tuple_field1_finish(Str::lit("TryFromIntError"), unit);
}

}  // namespace quon::core::num::error
