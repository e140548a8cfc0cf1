#include "panic_unwind/exception.h"
#include "std/panic.h"
#include "std/panicking/panic_count.h"


namespace quon::std::panicking::catch_unwind {

core::any::AnyRef cleanup(void* exception) {
  core::any::AnyRef payload = __quon_panic_cleanup(exception);
  panic_count::decrease();
  return payload;
}

}  // namespace quon::std::panicking::catch_unwind
