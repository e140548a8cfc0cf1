#include "std/sys/os_str/bytes.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "core/str/validations.h"

namespace quon::std::sys::os_str::bytes {

void Slice::check_public_boundary_slow_path(usize index) const {
  if (index > inner.len) core::panicking::panic("mid > len"_s, QUON_HERE);
  // A character starts at index: the bytes from it are valid, or begin with a valid prefix.
  usize after = inner.len - index < 4 ? inner.len - index : 4;
  auto r = core::str::validations::run_utf8_validation(inner.ptr + index, after);
  if (r.is_ok() || r.err().valid_up_to != 0) return;
  // A character ends just before index.
  for (usize len = 2; len <= 4 && len <= index; ++len)
    if (core::str::validations::run_utf8_validation(inner.ptr + index - len, len).is_ok()) return;
  core::fmt::format_args::Args<"byte index {} is not an OsStr boundary"> m{
      core::fmt::format_args::arg(&index, core::fmt::num::display_usize)};
  core::panicking::panic_fmt(m.get(), QUON_HERE);
}

}  // namespace quon::std::sys::os_str::bytes
