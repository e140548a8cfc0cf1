#include "std/sync/once.h"

namespace quon::std::sync::once {

void Once::wait() {
  if (!inner_.is_completed()) inner_.wait(false);
}

void Once::wait_force() {
  if (!inner_.is_completed()) inner_.wait(true);
}

}  // namespace quon::std::sync::once
