/*
 * Formats a source position by handing its three fields, by address, to the formatting machinery.
 */
#include "core/panic/location.h"

#include "core/fmt/arguments.h"
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"

namespace quon::core::panic::location {

fmt::Result display_location(const void* loc, fmt::Formatter* f) {
  auto* l = static_cast<const Location*>(loc);
  using fmt::format_args::arg;
  fmt::format_args::Args<"{}:{}:{}"> a{arg(&l->file, fmt::display_str),
                                        arg(&l->line, fmt::num::display_u32),
                                        arg(&l->col, fmt::num::display_u32)};
  return f->write_fmt(a.get());
}

}  // namespace quon::core::panic::location
