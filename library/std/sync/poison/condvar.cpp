#include "std/sync/poison/condvar.h"

namespace quon::std::sync::poison::condvar {

core::fmt::Result debug_condvar(const void*, core::fmt::Formatter* f) {
  return f->write_str("Condvar { .. }"_s);
}

}  // namespace quon::std::sync::poison::condvar
