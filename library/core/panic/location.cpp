#include "core/panic/location.h"

#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"

namespace quon::core::panic::location {

namespace {
constexpr Str PIECES[] = {""_s, ":"_s, ":"_s};
}

fmt::Result display_location(const void* loc, fmt::Formatter* f) {
  auto* l = static_cast<const Location*>(loc);
  fmt::FormatArgument args[] = {
      fmt::FormatArgument::from_value(&l->file, fmt::display_str),
      fmt::FormatArgument::from_value(&l->line, fmt::num::display_u32),
      fmt::FormatArgument::from_value(&l->col, fmt::num::display_u32)};
  fmt::Arguments a = fmt::Arguments::new_v1(PIECES, args);
  return f->write_fmt(&a);
}

}  // namespace quon::core::panic::location
