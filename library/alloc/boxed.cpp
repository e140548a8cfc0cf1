#include "alloc/boxed.h"

namespace quon::alloc::boxed {

void drop_dyn_box(void* data, const VTableHeader* header) {
  // The block belongs to the box, not to the value: it is returned even when the value's
  // destructor panics, by this guard's destructor on the way out. Size and alignment are
  // read first; nothing about the value may be touched once it is dropped.
  struct FreeOnExit {
    void* data;
    usize size;
    usize align;
    ~FreeOnExit() {
      if (size != 0) __quon_dealloc(data, size, align);
    }
  } block{data, header->size, header->align};
  core::dynamic::drop_in_place(data, header);
}

}  // namespace quon::alloc::boxed
