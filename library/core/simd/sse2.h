// Sixteen bytes as one SSE2 register (part of the target's baseline), through the
// compiler's vector types, so no intrinsics header is needed. The byte scans of text
// handling (byte search, UTF-8 validation, substring candidates, ASCII case mapping)
// share these few operations.
//
// Comparisons are on signed bytes (SSE2 has no unsigned byte comparison) and give 0 or -1
// per lane; `movemask` collects the lanes' high bits, lane k in bit k.
//
//   V16 hits = sse2::load(p) == sse2::splat('\n');
//   if (u32 m = sse2::movemask(hits)) return __builtin_ctz(m);
#pragma once

#include "core/types.h"

namespace quon::core::simd::sse2 {

typedef char V16 __attribute__((vector_size(16), may_alias));
typedef char V16u __attribute__((vector_size(16), aligned(1), may_alias));
inline constexpr usize LANES = 16;

inline V16 splat(char c) { return V16{c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c}; }
inline V16 splat_byte(u8 b) { return splat(char(b)); }
// Any address / a 16-byte-aligned one.
inline V16 load(const u8* p) { return *reinterpret_cast<const V16u*>(p); }
inline V16 load_aligned(const u8* p) { return *reinterpret_cast<const V16*>(p); }
inline void store(u8* p, V16 v) { *reinterpret_cast<V16u*>(p) = v; }
inline u32 movemask(V16 v) { return u32(__builtin_ia32_pmovmskb128(v)); }

}  // namespace quon::core::simd::sse2
