// Host stand-in for core/time.h (see ../README.md): the `Duration` record the timed futex
// wait and the condition variable's timed wait take, with its two fields and nothing else.
#pragma once

#include "core/types.h"

namespace quon::core::time {
inline constexpr u32 NANOS_PER_SEC = 1000000000;
struct Duration {
  u64 secs;
  u32 nanos;  // < NANOS_PER_SEC
};
}  // namespace quon::core::time
