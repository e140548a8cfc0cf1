// The public statuses and the collected output: Display and Debug over the raw wait word.
#include <utility>

#include "core/fmt/builders.h"
#include "core/fmt/format_args.h"
#include "core/str/validations.h"
#include "std/process.h"

namespace quon::std::process {

namespace {

using core::fmt::debug_ref;
using core::fmt::Formatter;
namespace unix = sys::process::unix::unix;

// Shows captured bytes as text only if the whole buffer is valid UTF-8. The bytes 104 and 105
// print as "hi", but a following 255 turns all three into a list of numbers. An empty buffer
// counts as valid and prints as an empty string.
core::fmt::Result debug_buffer(const void* p, Formatter* f) {
  const Vec<u8>& v = *static_cast<const Vec<u8>*>(p);
  if (core::str::validations::run_utf8_validation(v.as_ptr(), v.len()).is_ok()) {
    Str s{reinterpret_cast<const char*>(v.as_ptr()), v.len()};
    return core::fmt::debug_str(&s, f);
  }
  Slice<const u8> bytes = v.as_slice();
  return core::fmt::debug_u8_slice(&bytes, f);
}

}  // namespace

core::fmt::Result display_exit_status(const void* s, Formatter* f) {
  unix::ExitStatus inner = static_cast<const ExitStatus*>(s)->as_inner();
  return unix::display_exit_status(&inner, f);
}

// Wraps the raw status's own Debug form in the public type name, so the output reads
// ExitStatus(...).
core::fmt::Result debug_exit_status(const void* s, Formatter* f) {
  unix::ExitStatus inner = static_cast<const ExitStatus*>(s)->as_inner();
  return f->debug_tuple_field1_finish("ExitStatus"_s, debug_ref<unix::debug_exit_status>(&inner));
}

core::fmt::Result display_exit_status_error(const void* e, Formatter* f) {
  unix::ExitStatus inner = static_cast<const ExitStatusError*>(e)->into_status().as_inner();
  // The argument keeps a pointer to inner, so inner has to stay alive until write_fmt returns.
  core::fmt::format_args::Args<"process exited unsuccessfully: {}"> m{
      core::fmt::format_args::arg(&inner, unix::display_exit_status)};
  return f->write_fmt(m.get());
}

core::fmt::Result debug_exit_status_error(const void* e, Formatter* f) {
  unix::ExitStatus inner = static_cast<const ExitStatusError*>(e)->into_status().as_inner();
  return f->debug_tuple_field1_finish("ExitStatusError"_s, debug_ref<unix::debug_exit_status>(&inner));
}

// Consumes the Output. On success the status and both buffers move into the result; on failure
// only the status error is returned, so a caller who wants the captured stderr must take it before
// calling this.
core::result::Result<Output, ExitStatusError> Output::exit_ok() && {
  core::result::Result<Unit, ExitStatusError> r = status.exit_ok();
  if (r.is_err()) return Err(r.err());
  return Ok(::std::move(*this));
}

core::fmt::Result debug_output(const void* o, Formatter* f) {
  const Output& out = *static_cast<const Output*>(o);
  // Both buffers go through debug_buffer separately, so one can print as text while the other
  // prints as numbers.
  return f->debug_struct_field3_finish("Output"_s, "status"_s, debug_ref<debug_exit_status>(&out.status),
                                       "stdout"_s, debug_ref<debug_buffer>(&out.stdout_), "stderr"_s,
                                       debug_ref<debug_buffer>(&out.stderr_));
}

}  // namespace quon::std::process
