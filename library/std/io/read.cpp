/*
 * Panics with both numbers when a reader claims more bytes than its buffer holds, such as 9 into
 * 8; the caller must make that comparison first.
 */
#include "std/io/read.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::std::io::read {

void read_beyond_buffer(usize n, usize len) {
  core::fmt::format_args::Args<"a reader reported {} bytes read into a buffer of {}"> m{
      core::fmt::format_args::arg(&n, core::fmt::num::display_usize),
      core::fmt::format_args::arg(&len, core::fmt::num::display_usize)};
  core::panicking::panic_fmt(m.get(), QUON_HERE);
}

}  // namespace quon::std::io::read
