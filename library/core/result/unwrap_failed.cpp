/*
 * Builds the panic message of a failed unwrap, adapting a type-erased error to the formatter's
 * argument form.
 */
#include "core/result/unwrap_failed.h"

#include "core/panicking.h"

#include "core/fmt/format_args.h"

namespace quon::core::result {

namespace {
fmt::Result debug_dyn(const void* error, fmt::Formatter* f) {
  // The argument points at the DynRef itself, so one level is unpacked before calling through its
  // vtable.
  auto* r = static_cast<const DynRef<fmt::FmtVTable>*>(error);
  return r->vtable->fmt(r->data, f);
}
}  // namespace

void unwrap_failed(Str message, DynRef<fmt::FmtVTable> error, const Location* location) {
  using fmt::format_args::arg;
  fmt::format_args::Args<"{}: {:?}"> m{arg(&message, fmt::display_str), arg(&error, debug_dyn)};
  panicking::panic_fmt(m.get(), location);
}

}  // namespace quon::core::result
