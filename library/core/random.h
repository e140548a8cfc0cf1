// A source of random bytes: any type with `void fill_bytes(Slice<u8>)` that fills the
// whole slice. The library's own source is `std::random::DefaultRandomSource`, which draws
// from the kernel; programs may write their own (a seeded generator for tests).
//
//   template <core::random::RandomSource R> u32 roll(R& r) {
//     u8 b[4]; r.fill_bytes(Slice<u8>{b, 4}); return ...; }
#pragma once

#include <concepts>

#include "core/slice.h"

namespace quon::core::random {

template <class R>
concept RandomSource = requires(R& r, Slice<u8> bytes) {
  { r.fill_bytes(bytes) } -> ::std::same_as<void>;
};

}  // namespace quon::core::random
