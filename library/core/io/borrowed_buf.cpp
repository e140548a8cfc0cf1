#include "core/io/borrowed_buf.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::core::io::borrowed_buf {

void advance_beyond_capacity(usize n, usize capacity) {
  fmt::format_args::Args<"a reader reported {} bytes read into a buffer with room for {}"> m{
      fmt::format_args::arg(&n, fmt::num::display_usize),
      fmt::format_args::arg(&capacity, fmt::num::display_usize)};
  panicking::panic_fmt(m.get(), QUON_HERE);
}

}  // namespace quon::core::io::borrowed_buf
