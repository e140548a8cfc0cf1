/*
 * Renders a panic record as a heading with the position, then the message on the next line.
 */
#include "core/panic/panic_info.h"

#include "core/fmt/format_args.h"

namespace quon::core::panic::panic_info {

fmt::Result display_panic_info(const void* info, fmt::Formatter* f) {
  auto* i = static_cast<const PanicInfo*>(info);
  using fmt::format_args::arg;
  // Both fields already are pointers, so they are passed without taking an address.
  fmt::format_args::Args<"panicked at {}:\n{}"> a{arg(i->location, location::display_location),
                                                   arg(i->message, fmt::display_arguments)};
  return f->write_fmt(a.get());
}

}  // namespace quon::core::panic::panic_info
