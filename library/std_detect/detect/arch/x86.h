// The x86 processor features a Quon program can test for at run time, with their numbers
// and names.
//
// A `Feature` is one byte: its number is the feature's bit in the feature set and, through
// the cache layout (detect/cache.h), in the words compiled code reads. Numbers and names are
// binary interface with compiled programs: new features are only ever appended.
//
//   Feature f = Feature::avx2;
//   f.to_str() == "avx2"_s;   Feature::from_number(68).to_str() == "cmpxchg16b"_s
#pragma once

#include <type_traits>

#include "core/export.h"
#include "core/str.h"
#include "core/types.h"

namespace quon::std_detect::detect::arch::x86 {

struct Feature {
  // Names as the program spells them; where the feature's name has a '.' or '-', the
  // identifier has '_' ("sse4.1" is `sse4_1`, "amx-tile" is `amx_tile`).
  enum Number : u8 {
    aes, pclmulqdq, rdrand, rdseed, tsc, mmx, sse, sse2, sse3, ssse3,
    sse4_1, sse4_2, sse4a, sha, avx, avx2, sha512, sm3, sm4, avx512f,
    avx512cd, avx512er, avx512pf, avx512bw, avx512dq, avx512vl, avx512ifma, avx512vbmi,
    avx512vpopcntdq, avx512vbmi2, gfni, vaes, vpclmulqdq, avx512vnni, avx512bitalg,
    avx512bf16, avx512vp2intersect, avx512fp16, avxifma, avxneconvert, avxvnni,
    avxvnniint16, avxvnniint8, amx_tile, amx_int8, amx_bf16, amx_fp16, amx_complex,
    amx_avx512, amx_fp8, amx_movrs, amx_tf32, amx_transpose, apxf, avx10_1, avx10_2,
    f16c, fma, bmi1, bmi2, lzcnt, tbm, popcnt, fxsr, xsave, xsaveopt, xsaves, xsavec,
    cmpxchg16b, kl, widekl, adx, rtm, movbe, movrs, ermsb, xop,
  };
  // How many features there are; numbers run from 0 to COUNT - 1.
  static constexpr u8 COUNT = u8(xop) + 1;

  u8 number;

  constexpr Feature(Number n) : number(n) {}  // implicit: a feature is its number
  // `n` must be below COUNT.
  static constexpr Feature from_number(u8 n) { return Feature(Number(n)); }

  // The feature's name ("sse4.1", "amx-tile"); a number of no feature panics.
  QUON_EXPORT Str to_str() const;

  constexpr bool operator==(const Feature&) const = default;
};
static_assert(sizeof(Feature) == 1 && alignof(Feature) == 1);
static_assert(::std::is_trivially_copyable_v<Feature>);
static_assert(Feature::COUNT == 77);
static_assert(Feature::avx512f == 19 && Feature::vaes == 31 && Feature::popcnt == 62 &&
              Feature::cmpxchg16b == 68 && Feature::avx10_1 == 54);

}  // namespace quon::std_detect::detect::arch::x86
