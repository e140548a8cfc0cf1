/*
 * Ends a caught panic: the raw payload pair becomes an owning box, then this thread's panic is
 * counted off.
 */
#include "std/panicking/catch_unwind.h"

#include "panic_unwind/exception.h"
#include "std/panicking/panic_count.h"

namespace quon::std::panicking::catch_unwind {

::quon::alloc::boxed::AnyBox cleanup(void* exception) {
  auto payload = ::quon::alloc::boxed::AnyBox::from_raw(__quon_panic_cleanup(exception));
  panic_count::decrease();
  return payload;
}

}  // namespace quon::std::panicking::catch_unwind
