// Random bytes from the kernel, in two strengths, through one routine.
//
// Hash seeds must never block a program that starts early in boot, so they are drawn in
// the insecure mode: whatever the kernel can give without waiting for its entropy pool.
// The public random source must give cryptographically initialised bytes, so it waits,
// once per process, for the pool. Both prefer the `getrandom` system call and fall back to
// the device files when the call is missing or forbidden. Every failure panics: random
// bytes are never returned partially and no error value reaches the caller.
//
//   u8 seed[16];
//   random::linux::getrandom(seed, sizeof seed, /*insecure=*/true);
//   random::linux::Keys k = random::linux::hashmap_random_keys();
#pragma once

#include "core/types.h"

namespace quon::std::sys::random::linux {

// Fills all `len` bytes at `buf` or panics. `insecure` requests never wait for the pool.
void getrandom(u8* buf, usize len, bool insecure);

struct Keys {
  u64 k0;  // the first 8 bytes drawn
  u64 k1;  // the last 8 bytes drawn
};

// Sixteen insecure bytes as two keys, for seeding hash tables.
Keys hashmap_random_keys();

}  // namespace quon::std::sys::random::linux
