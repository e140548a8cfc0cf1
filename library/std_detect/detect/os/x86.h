// Feature detection on x86: what the processor reports through `cpuid`, restricted to the
// register states the operating system saves (`xgetbv` of XCR0), with the vendor
// corrections.
//
// Detection reads the processor through a `Processor`, two functions over a context, so
// that tests can replay the registers of any processor; `Processor::native()` executes the
// instructions. A processor whose highest basic leaf is 0 has no features. Leaves beyond
// the highest one the processor reports are never asked for (real processors answer them
// with another leaf's data).
//
//   FeatureSet set = detect_features(Processor::native());
#pragma once

#include "core/types.h"
#include "std_detect/detect/cache.h"

namespace quon::std_detect::detect::os::x86 {

struct CpuidResult {
  u32 eax, ebx, ecx, edx;
};

struct Processor {
  CpuidResult (*cpuid)(const void* context, u32 leaf, u32 subleaf);
  // The extended control register `xcr` (only 0, XCR0, is asked for).
  u64 (*xgetbv)(const void* context, u32 xcr);
  const void* context;

  // The processor this code runs on.
  static Processor native();
};

cache::FeatureSet detect_features(const Processor& processor);

}  // namespace quon::std_detect::detect::os::x86
