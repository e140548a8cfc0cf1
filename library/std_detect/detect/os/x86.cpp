/*
 * Builds a feature set from cpuid registers, reached through the Processor's function pointers.
 * Leaf 0 comes first, because its highest leaf number and vendor string steer later steps.
 * Features that need no register-state check here are copied next, then vendor-specific ones, then
 * those that depend on XCR0. The Intel correction comes last because it looks at the AVX result
 * already in the set.
 */
#include "std_detect/detect/os/x86.h"

namespace quon::std_detect::detect::os::x86 {

namespace {

using arch::x86::Feature;
using cache::FeatureSet;

CpuidResult native_cpuid(const void*, u32 leaf, u32 subleaf) {
  CpuidResult r;
  // The subleaf goes in ecx because leaves such as 7 and 0xD return different data for each one.
  // The same register then receives a result.
  asm volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(subleaf));
  return r;
}

// The instruction faults unless the operating system has set OSXSAVE, so detect_features checks
// that bit before calling. The value comes back in two halves, edx holding the upper 32 bits.
u64 native_xgetbv(const void*, u32 xcr) {
  u32 lo, hi;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(xcr));
  return (u64(hi) << 32) | lo;
}

constexpr bool bit(u32 word, u32 n) { return (word >> n) & 1; }
constexpr bool bit64(u64 word, u32 n) { return (word >> n) & 1; }

// Stands for a leaf that was not queried, so every feature bit taken from it reads as absent.
constexpr CpuidResult NONE = {0, 0, 0, 0};

// The vendor string is ebx, edx, ecx of leaf 0, in that order.
bool vendor_is(const CpuidResult& leaf0, const char (&name)[13]) {
  // Characters sit lowest byte first in each register. For "GenuineIntel", index 5 selects edx
  // shifted right by 8, which is 'n'.
  u32 parts[3] = {leaf0.ebx, leaf0.edx, leaf0.ecx};
  for (u32 i = 0; i < 12; ++i)
    if (char((parts[i / 4] >> (8 * (i % 4))) & 0xff) != name[i]) return false;
  return true;
}

}  // namespace

// The native functions ignore their context, so null is enough.
Processor Processor::native() { return Processor{native_cpuid, native_xgetbv, nullptr}; }

FeatureSet detect_features(const Processor& p) {
  // Starts all zero, so a feature whose condition below is not met stays absent.
  FeatureSet s{};
  auto cpuid = [&](u32 leaf, u32 subleaf) { return p.cpuid(p.context, leaf, subleaf); };

  CpuidResult l0 = cpuid(0, 0);
  u32 max_leaf = l0.eax;
  if (max_leaf == 0) return s;

  CpuidResult l1 = cpuid(1, 0);
  CpuidResult l7 = max_leaf >= 7 ? cpuid(7, 0) : NONE;
  CpuidResult l7s1 = max_leaf >= 7 ? cpuid(7, 1) : NONE;
  CpuidResult e0 = cpuid(0x80000000, 0);
  // A zero eax from 0x80000000 is taken to mean there are no extended leaves; lzcnt and the AMD
  // features then read as absent.
  CpuidResult e1 = e0.eax != 0 ? cpuid(0x80000001, 0) : NONE;

  s.set(Feature::aes, bit(l1.ecx, 25));
  s.set(Feature::pclmulqdq, bit(l1.ecx, 1));
  s.set(Feature::rdrand, bit(l1.ecx, 30));
  s.set(Feature::rdseed, bit(l7.ebx, 18));
  s.set(Feature::tsc, bit(l1.edx, 4));
  s.set(Feature::mmx, bit(l1.edx, 23));
  s.set(Feature::sse, bit(l1.edx, 25));
  s.set(Feature::sse2, bit(l1.edx, 26));
  s.set(Feature::sse3, bit(l1.ecx, 0));
  s.set(Feature::ssse3, bit(l1.ecx, 9));
  s.set(Feature::sse4_1, bit(l1.ecx, 19));
  s.set(Feature::sse4_2, bit(l1.ecx, 20));
  s.set(Feature::sha, bit(l7.ebx, 29));
  s.set(Feature::gfni, bit(l7.ecx, 8));
  s.set(Feature::vaes, bit(l7.ecx, 9));
  s.set(Feature::vpclmulqdq, bit(l7.ecx, 10));
  s.set(Feature::f16c, bit(l1.ecx, 29));
  s.set(Feature::bmi1, bit(l7.ebx, 3));
  s.set(Feature::bmi2, bit(l7.ebx, 8));
  s.set(Feature::lzcnt, bit(e1.ecx, 5));
  s.set(Feature::popcnt, bit(l1.ecx, 23));
  s.set(Feature::fxsr, bit(l1.edx, 24));
  s.set(Feature::cmpxchg16b, bit(l1.ecx, 13));
  s.set(Feature::adx, bit(l7.ebx, 19));
  s.set(Feature::rtm, bit(l7.ebx, 11));
  s.set(Feature::movbe, bit(l1.ecx, 22));
  s.set(Feature::movrs, bit(l7s1.eax, 31));
  s.set(Feature::ermsb, bit(l7.ebx, 9));

  // Key Locker reports its variants in a leaf of its own.
  if (bit(l7.ecx, 23)) {
    CpuidResult kl = cpuid(0x19, 0);
    s.set(Feature::kl, bit(kl.ebx, 0));
    s.set(Feature::widekl, bit(kl.ebx, 2));
  }

  // These bits mean something else, or nothing, on other vendors' processors.
  if (vendor_is(l0, "AuthenticAMD") || vendor_is(l0, "HygonGenuine")) {
    s.set(Feature::sse4a, bit(e1.ecx, 6));
    s.set(Feature::xop, bit(e1.ecx, 11));
    s.set(Feature::tbm, bit(e1.ecx, 21));
  }

  // Instructions on extended registers are usable only when the operating system saves
  // those registers across context switches: XSAVE present and enabled (OSXSAVE), and the
  // register states' bits set in XCR0.
  if (bit(l1.ecx, 26) && bit(l1.ecx, 27)) {
    u64 xcr0 = p.xgetbv(p.context, 0);
    // An xcr0 of 7 passes this test but not the AVX-512 one below; 0xE7 also has bits 5, 6 and 7
    // and passes both.
    if (bit64(xcr0, 1) && bit64(xcr0, 2)) {  // SSE and AVX state
      // The cpuid bit was already tested above, but the feature is reported only once the AVX
      // state is enabled too.
      s.set(Feature::xsave, true);
      if (max_leaf >= 13) {
        CpuidResult xs = cpuid(0xD, 1);
        s.set(Feature::xsaveopt, bit(xs.eax, 0));
        s.set(Feature::xsavec, bit(xs.eax, 1));
        s.set(Feature::xsaves, bit(xs.eax, 3));
      }
      s.set(Feature::avx, bit(l1.ecx, 28));
      s.set(Feature::avx2, bit(l7.ebx, 5));
      s.set(Feature::fma, bit(l1.ecx, 12));
      s.set(Feature::sha512, bit(l7s1.eax, 0));
      s.set(Feature::sm3, bit(l7s1.eax, 1));
      s.set(Feature::sm4, bit(l7s1.eax, 2));
      s.set(Feature::avxvnni, bit(l7s1.eax, 4));
      s.set(Feature::avxifma, bit(l7s1.eax, 23));
      s.set(Feature::avxvnniint8, bit(l7s1.edx, 4));
      s.set(Feature::avxneconvert, bit(l7s1.edx, 5));
      s.set(Feature::avxvnniint16, bit(l7s1.edx, 10));

      // Opmask and both halves of the ZMM state; AVX-512 code also assumes FMA and F16C.
      if (bit64(xcr0, 5) && bit64(xcr0, 6) && bit64(xcr0, 7) && bit(l1.ecx, 12) &&
          bit(l1.ecx, 29)) {
        s.set(Feature::avx512f, bit(l7.ebx, 16));
        s.set(Feature::avx512dq, bit(l7.ebx, 17));
        s.set(Feature::avx512ifma, bit(l7.ebx, 21));
        s.set(Feature::avx512pf, bit(l7.ebx, 26));
        s.set(Feature::avx512er, bit(l7.ebx, 27));
        s.set(Feature::avx512cd, bit(l7.ebx, 28));
        s.set(Feature::avx512bw, bit(l7.ebx, 30));
        s.set(Feature::avx512vl, bit(l7.ebx, 31));
        s.set(Feature::avx512vbmi, bit(l7.ecx, 1));
        s.set(Feature::avx512vbmi2, bit(l7.ecx, 6));
        s.set(Feature::avx512vnni, bit(l7.ecx, 11));
        s.set(Feature::avx512bitalg, bit(l7.ecx, 12));
        s.set(Feature::avx512vpopcntdq, bit(l7.ecx, 14));
        s.set(Feature::avx512vp2intersect, bit(l7.edx, 8));
        s.set(Feature::avx512fp16, bit(l7.edx, 23));
        s.set(Feature::avx512bf16, bit(l7s1.eax, 5));
      }
    }

    // Tested separately from the AVX state, since tile registers have their own XCR0 bits.
    if (bit64(xcr0, 17) && bit64(xcr0, 18)) {  // AMX tile configuration and tile data
      s.set(Feature::amx_bf16, bit(l7.edx, 22));
      s.set(Feature::amx_tile, bit(l7.edx, 24));
      s.set(Feature::amx_int8, bit(l7.edx, 25));
      s.set(Feature::amx_fp16, bit(l7s1.eax, 21));
      s.set(Feature::amx_complex, bit(l7s1.edx, 8));
      // Equivalent to a highest leaf of at least 0x1E, the leaf read next.
      if (max_leaf > 0x1D) {
        CpuidResult amx = cpuid(0x1E, 1);
        s.set(Feature::amx_fp8, bit(amx.eax, 4));
        s.set(Feature::amx_transpose, bit(amx.eax, 5));
        s.set(Feature::amx_tf32, bit(amx.eax, 6));
        s.set(Feature::amx_avx512, bit(amx.eax, 7));
        s.set(Feature::amx_movrs, bit(amx.eax, 8));
      }
    }

    s.set(Feature::apxf, bit(l7s1.edx, 21) && bit64(xcr0, 19));  // APX extended GPR state
    if (bit(l7s1.edx, 19)) {
      CpuidResult avx10 = cpuid(0x24, 0);
      s.set(Feature::avx10_1, true);
      // The mask keeps the low byte without bit 0: version 1 gives 0, while version 2 gives 2 and
      // sets the feature.
      s.set(Feature::avx10_2, (avx10.ebx & 0xfe) != 0);  // version above 1
    }
  }

  // BMI1 and BMI2 are encoded with the VEX prefix; Intel parts without AVX that report
  // them cannot decode it.
  if (vendor_is(l0, "GenuineIntel") && !s.has(Feature::avx)) {
    // The condition uses the final AVX result, not the raw cpuid bit. An Intel processor with AVX
    // therefore also loses both features when the operating system does not save the AVX state.
    s.clear(Feature::bmi1);
    s.clear(Feature::bmi2);
  }
  return s;
}

}  // namespace quon::std_detect::detect::os::x86
