/*
 * Compares the whole text with the two literals, so another case, surrounding spaces or empty text
 * gives the error.
 */
#include "core/str/parse.h"

namespace quon::core::str::parse {

Result<bool, ParseBoolError> parse_bool(Str s) {
  if (s == "true"_s) return Ok(true);
  if (s == "false"_s) return Ok(false);
  return Err(ParseBoolError{});
}

fmt::Result display_parse_bool_error(const void*, fmt::Formatter* f) {
  return f->pad("provided string was not `true` or `false`"_s);
}

}  // namespace quon::core::str::parse
