// Text to small values: `bool` from "true"/"false" (`ParseBoolError` otherwise).
//
//   Result<bool, ParseBoolError> b = str::parse::parse_bool("true"_s);
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/str.h"

namespace quon::core::str::parse {

struct ParseBoolError {};

QUON_EXPORT Result<bool, ParseBoolError> parse_bool(Str s);
// "provided string was not `true` or `false`" (padded).
QUON_EXPORT fmt::Result display_parse_bool_error(const void* e, fmt::Formatter* f);

}  // namespace quon::core::str::parse
