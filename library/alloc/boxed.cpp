#include "alloc/boxed.h"

namespace quon::alloc::boxed {

void drop_dyn_box(void* data, const VTableHeader* header) {
  // The size and alignment are read before the destructor runs: the table outlives the
  // value, but nothing else about the value may be touched afterwards.
  usize size = header->size;
  usize align = header->align;
  core::dynamic::drop_in_place(data, header);
  if (size != 0) __quon_dealloc(data, size, align);
}

}  // namespace quon::alloc::boxed
