/*
 * Raises the panic of `BufReader::stream_position` outside the class template, so every reader
 * type shares it.
 */
#include "std/io/buffered/bufreader.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::std::io::buffered::bufreader {

void position_before_buffer(u64 inner, usize unread) {
  // The values are passed by address, so both parameters must outlive the formatting.
  core::fmt::format_args::Args<"the inner reader's position {} is before its {} unread buffered bytes"> m{
      core::fmt::format_args::arg(&inner, core::fmt::num::display_u64),
      core::fmt::format_args::arg(&unread, core::fmt::num::display_usize)};
  core::panicking::panic_fmt(m.get(), QUON_HERE);
}

}  // namespace quon::std::io::buffered::bufreader
