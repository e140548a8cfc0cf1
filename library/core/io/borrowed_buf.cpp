/*
 * Holds the buffer's Debug output and the panic that the cursor's advance and append raise when a
 * count exceeds the space left.
 */
#include "core/io/borrowed_buf.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::core::io::borrowed_buf {

fmt::Result debug_borrowed_buf(const void* b, fmt::Formatter* f) {
  const BorrowedBuf& buf = *static_cast<const BorrowedBuf*>(b);
  // Locals are needed because the debug references below hold their addresses until the finish
  // call returns.
  usize init = buf.init_len(), filled = buf.len(), capacity = buf.capacity();
  auto usize_ref = [](const usize* v) {
    return fmt::DebugRef{const_cast<usize*>(v), &panicking::debug_vtable_of<usize, fmt::num::debug_usize>};
  };
  return f->debug_struct_field3_finish("BorrowedBuf"_s, "init"_s, usize_ref(&init), "filled"_s,
                                       usize_ref(&filled), "capacity"_s, usize_ref(&capacity));
}

// The cursor passes its remaining space as capacity: with 6 of 10 bytes filled, advance(5) reports
// 5 and 4.
void advance_beyond_capacity(usize n, usize capacity) {
  fmt::format_args::Args<"a reader reported {} bytes read into a buffer with room for {}"> m{
      fmt::format_args::arg(&n, fmt::num::display_usize),
      fmt::format_args::arg(&capacity, fmt::num::display_usize)};
  panicking::panic_fmt(m.get(), QUON_HERE);
}

}  // namespace quon::core::io::borrowed_buf
