/*
 * Reports differing slice lengths as a formatted panic.
 */
#include "core/slice/copy_from_slice.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panicking.h"

namespace quon::core::slice::copy_from_slice {

void len_mismatch_fail(usize dst_len, usize src_len, const Location* location) {
  using fmt::format_args::arg;
  // The text names the source first, the parameters the destination: dst_len 4 with src_len 3
  // prints 3, then 4.
  fmt::format_args::Args<
      "copy_from_slice: source slice length ({}) does not match destination slice length ({})">
      m{arg(&src_len, fmt::num::display_usize), arg(&dst_len, fmt::num::display_usize)};
  panicking::panic_fmt(m.get(), location);
}

}  // namespace quon::core::slice::copy_from_slice
