/*
 * Type-erased formatting for `WriterPanicked`: the display text is a fixed sentence that never
 * reads the object, while the debug text passes the buffer through `fill_of`, so it shows how full
 * the buffer is and not its bytes.
 */
#include "std/io/buffered/bufwriter.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panicking.h"

namespace quon::std::io::buffered::bufwriter {

core::fmt::Result display_writer_panicked(const void*, core::fmt::Formatter* f) {
  return f->write_str("BufWriter inner writer panicked, what data remains unwritten is not known"_s);
}

namespace {
// The buffer field's value: "{}/{}" of the buffered count and the capacity.
core::fmt::Result fill_of(const void* v, core::fmt::Formatter* f) {
  const Vec<u8>& buf = *static_cast<const Vec<u8>*>(v);
  // Named locals, since the arguments take their addresses; 3 bytes in a capacity of 8 give "3/8".
  usize len = buf.len(), cap = buf.capacity();
  core::fmt::format_args::Args<"{}/{}"> m{core::fmt::format_args::arg(&len, core::fmt::num::display_usize),
                                          core::fmt::format_args::arg(&cap, core::fmt::num::display_usize)};
  return f->write_fmt(m.get());
}
}  // namespace

core::fmt::Result debug_writer_panicked(const void* self, core::fmt::Formatter* f) {
  // The cast is unchecked: `self` must point to a `WriterPanicked`.
  const Vec<u8>* buf = &static_cast<const WriterPanicked*>(self)->buf;
  // Dropping const is only to fit `DebugRef`; `fill_of` casts back to const and just reads.
  core::fmt::DebugRef v{const_cast<Vec<u8>*>(buf), &core::panicking::debug_vtable_of<Vec<u8>, fill_of>};
  return f->debug_struct_field1_finish("WriterPanicked"_s, "buffer"_s, v);
}

}  // namespace quon::std::io::buffered::bufwriter
