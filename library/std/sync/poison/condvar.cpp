/*
 * Gives the condition variable an opaque Debug form that reads nothing from the object.
 */
#include "std/sync/poison/condvar.h"

#include "core/fmt/builders.h"

namespace quon::std::sync::poison::condvar {

core::fmt::Result debug_condvar(const void*, core::fmt::Formatter* f) {
  return f->debug_struct("Condvar"_s).finish_non_exhaustive();
}

}  // namespace quon::std::sync::poison::condvar
