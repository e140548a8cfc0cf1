#include "core/result/unwrap_failed.h"

#include "core/panicking.h"

namespace quon::core::result {

namespace {
constexpr Str PIECES[] = {""_s, ": "_s};

fmt::Result debug_dyn(const void* error, fmt::Formatter* f) {
  auto* r = static_cast<const DynRef<fmt::FmtVTable>*>(error);
  return r->vtable->fmt(r->data, f);
}
}  // namespace

void unwrap_failed(Str message, DynRef<fmt::FmtVTable> error, const Location* location) {
  fmt::FormatArgument args[] = {fmt::FormatArgument::from_value(&message, fmt::display_str),
                                fmt::FormatArgument::from_value(&error, debug_dyn)};
  fmt::Arguments a = fmt::Arguments::new_v1(PIECES, args);
  panicking::panic_fmt(&a, location);
}

}  // namespace quon::core::result
