// The random source of the standard library: bytes from the kernel, cryptographically
// initialised. The first request of a process may wait until the kernel's entropy pool is
// ready (once per process, early in boot at worst); later ones never wait. A failure to
// obtain bytes panics, so a filled buffer is always wholly random.
//
//   u8 key[32];
//   std::random::DefaultRandomSource{}.fill_bytes(Slice<u8>{key, sizeof key});
#pragma once

#include "core/export.h"
#include "core/random.h"
#include "core/slice.h"

namespace quon::std::random {

struct DefaultRandomSource {
  QUON_EXPORT void fill_bytes(Slice<u8> bytes);
};
static_assert(core::random::RandomSource<DefaultRandomSource>);

}  // namespace quon::std::random
