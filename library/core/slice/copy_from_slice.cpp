#include "core/slice/copy_from_slice.h"

#include "core/fmt/num.h"
#include "core/panicking.h"

namespace quon::core::slice::copy_from_slice {

namespace {
constexpr Str PIECES[] = {"copy_from_slice: source slice length ("_s,
                          ") does not match destination slice length ("_s, ")"_s};
}

void len_mismatch_fail(usize dst_len, usize src_len, const Location* location) {
  fmt::FormatArgument args[] = {
      fmt::FormatArgument::from_value(&src_len, fmt::num::display_usize),
      fmt::FormatArgument::from_value(&dst_len, fmt::num::display_usize)};
  fmt::Arguments m = fmt::Arguments::new_v1(PIECES, args);
  panicking::panic_fmt(&m, location);
}

}  // namespace quon::core::slice::copy_from_slice
