/*
 * Builds hasher seeds with a new key request on each call, and formats them without ever reading
 * the state pointer.
 */
#include "std/hash/random.h"

#include "core/fmt/builders.h"
#include "std/sys/random/linux.h"

namespace quon::std::hash::random {

RandomState RandomState::new_() {
  sys::random::linux::Keys k = sys::random::linux::hashmap_random_keys();
  return RandomState{k.k0, k.k1};
}

core::fmt::Result debug_random_state(const void*, core::fmt::Formatter* f) {
  return f->debug_struct("RandomState"_s).finish_non_exhaustive();
}

}  // namespace quon::std::hash::random
