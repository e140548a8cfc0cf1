/*
 * Maps a feature number to its name through a table that must stay in the same order as the Number
 * enum in the header. Appending a feature means adding its name at the same position here.
 */
#include "std_detect/detect/arch/x86.h"

#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::std_detect::detect::arch::x86 {

namespace {

// Indexed by feature number.
constexpr Str NAMES[] = {
    "aes"_s, "pclmulqdq"_s, "rdrand"_s, "rdseed"_s, "tsc"_s, "mmx"_s, "sse"_s, "sse2"_s,
    "sse3"_s, "ssse3"_s, "sse4.1"_s, "sse4.2"_s, "sse4a"_s, "sha"_s, "avx"_s, "avx2"_s,
    "sha512"_s, "sm3"_s, "sm4"_s, "avx512f"_s, "avx512cd"_s, "avx512er"_s, "avx512pf"_s,
    "avx512bw"_s, "avx512dq"_s, "avx512vl"_s, "avx512ifma"_s, "avx512vbmi"_s,
    "avx512vpopcntdq"_s, "avx512vbmi2"_s, "gfni"_s, "vaes"_s, "vpclmulqdq"_s,
    "avx512vnni"_s, "avx512bitalg"_s, "avx512bf16"_s, "avx512vp2intersect"_s,
    "avx512fp16"_s, "avxifma"_s, "avxneconvert"_s, "avxvnni"_s, "avxvnniint16"_s,
    "avxvnniint8"_s, "amx-tile"_s, "amx-int8"_s, "amx-bf16"_s, "amx-fp16"_s,
    "amx-complex"_s, "amx-avx512"_s, "amx-fp8"_s, "amx-movrs"_s, "amx-tf32"_s,
    "amx-transpose"_s, "apxf"_s, "avx10.1"_s, "avx10.2"_s, "f16c"_s, "fma"_s, "bmi1"_s,
    "bmi2"_s, "lzcnt"_s, "tbm"_s, "popcnt"_s, "fxsr"_s, "xsave"_s, "xsaveopt"_s,
    "xsaves"_s, "xsavec"_s, "cmpxchg16b"_s, "kl"_s, "widekl"_s, "adx"_s, "rtm"_s,
    "movbe"_s, "movrs"_s, "ermsb"_s, "xop"_s,
};
// Catches a missing or extra name, but not two names in the wrong order. For example, sse4_1 is
// number 10 and must find its name at index 10.
static_assert(sizeof(NAMES) / sizeof(NAMES[0]) == Feature::COUNT);

}  // namespace

Str Feature::to_str() const {
  // Feature::from_number does not check its argument, so this test keeps a number of 77 or more
  // from reading past the table.
  if (number >= COUNT) core::panicking::panic("internal error: entered unreachable code"_s, QUON_HERE);
  return NAMES[number];
}

}  // namespace quon::std_detect::detect::arch::x86
