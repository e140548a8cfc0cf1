#include "core/panic/panic_info.h"

namespace quon::core::panic::panic_info {

namespace {
constexpr Str PIECES[] = {"panicked at "_s, ":\n"_s};
}

fmt::Result display_panic_info(const void* info, fmt::Formatter* f) {
  auto* i = static_cast<const PanicInfo*>(info);
  fmt::FormatArgument args[] = {
      fmt::FormatArgument::from_value(i->location, location::display_location),
      fmt::FormatArgument::from_value(i->message, fmt::display_arguments)};
  fmt::Arguments a = fmt::Arguments::new_v1(PIECES, args);
  return f->write_fmt(&a);
}

}  // namespace quon::core::panic::panic_info
