#include "core/ffi/c_str.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"

namespace quon::core::ffi::c_str {

fmt::Result display_from_bytes_with_nul_error(const void* e, fmt::Formatter* f) {
  const FromBytesWithNulError* err = static_cast<const FromBytesWithNulError*>(e);
  if (err->kind == FromBytesWithNulError::Kind::NotNulTerminated)
    return f->write_str(Str::lit("data provided is not nul terminated"));
  using core::fmt::format_args::arg;
  core::fmt::format_args::Args<"data provided contains an interior nul byte at byte position {}"> m{
      arg(&err->position, core::fmt::num::display_usize)};
  return f->write_fmt(m.get());
}

fmt::Result display_from_bytes_until_nul_error(const void*, fmt::Formatter* f) {
  return f->pad(Str::lit("data provided does not contain a nul"));
}

}  // namespace quon::core::ffi::c_str
