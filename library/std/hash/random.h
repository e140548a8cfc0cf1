// The seed of a hash table's default hasher: two 64-bit keys drawn from the kernel in the
// mode that never waits for its entropy pool, so a table built early in boot does not
// block. Its Debug form never shows the keys.
//
//   std::hash::random::RandomState s = std::hash::random::RandomState::new_();
//   // s.k0, s.k1 seed the hasher
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"

namespace quon::std::hash::random {

struct RandomState {
  u64 k0;
  u64 k1;

  QUON_EXPORT static RandomState new_();
};

// "RandomState { .. }".
QUON_EXPORT core::fmt::Result debug_random_state(const void* state, core::fmt::Formatter* f);

}  // namespace quon::std::hash::random
