// Detection on replayed processors: each case is a register table (cpuid leaves and XCR0)
// and the feature set it must give. Leaves a case does not list answer with every bit set,
// as a processor might with another leaf's data, so a leaf read without checking that the
// processor has it shows up as extra features.
#include "std_detect/detect/os/x86.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace {

using quon::u32;
using quon::u64;
using quon::u8;
using quon::std_detect::detect::arch::x86::Feature;
using quon::std_detect::detect::cache::FeatureSet;
using quon::std_detect::detect::os::x86::CpuidResult;
using quon::std_detect::detect::os::x86::detect_features;
using quon::std_detect::detect::os::x86::Processor;
using F = Feature;

constexpr u32 ONES = 0xffffffffu;
constexpr CpuidResult ALL = {ONES, ONES, ONES, ONES};

// A processor played from a table, keyed by leaf and subleaf. Detection reaches it through two
// plain callbacks and a context pointer, so the object must outlive the Processor it hands out and
// stay where it is.
struct FakeCpu {
  std::map<std::pair<u32, u32>, CpuidResult> leaves;
  u64 xcr0 = ~u64(0);
  // Mutable because the callback sees the object through a const pointer but still has to count.
  mutable int xgetbv_calls = 0;

  // The first access creates the entry with all registers zero, so touching an unlisted leaf
  // changes its answer from all ones to zeros. Set the whole leaf before editing single bits of
  // it.
  CpuidResult& leaf(u32 l, u32 s = 0) { return leaves[{l, s}]; }

  Processor processor() const {
    return Processor{
        [](const void* c, u32 l, u32 s) {
          auto& self = *static_cast<const FakeCpu*>(c);
          // Looks up with find because operator[] would insert a zero entry, and an unlisted leaf
          // has to answer with ALL.
          auto it = self.leaves.find({l, s});
          return it != self.leaves.end() ? it->second : ALL;
        },
        [](const void* c, u32) {
          auto& self = *static_cast<const FakeCpu*>(c);
          ++self.xgetbv_calls;
          return self.xcr0;
        },
        this};
  }
};

// cpuid spreads the twelve vendor characters over ebx, edx and ecx, in that order, with the first
// character in the lowest byte: "Auth" becomes 0x68747541. The cast to u8 keeps a negative char
// from filling the upper bits.
void set_vendor(CpuidResult& l0, const char* v) {
  auto word = [&](int at) {
    return u32(u8(v[at])) | u32(u8(v[at + 1])) << 8 | u32(u8(v[at + 2])) << 16 |
           u32(u8(v[at + 3])) << 24;
  };
  l0.ebx = word(0);
  l0.edx = word(4);
  l0.ecx = word(8);
}

// A processor that reports everything, up to leaf `max_leaf`.
FakeCpu everything(const char* vendor, u32 max_leaf = 0x24) {
  FakeCpu cpu;
  CpuidResult& l0 = cpu.leaf(0);
  l0.eax = max_leaf;
  set_vendor(l0, vendor);
  // These leaves are entered although a missing one would answer the same, because the cases clear
  // single bits in them. On an entry created by that very access, the other bits would be zero as
  // well.
  for (auto [l, s] : {std::pair<u32, u32>{1, 0}, {7, 0}, {7, 1}, {0xD, 1}, {0x19, 0},
                      {0x1E, 1}, {0x24, 0}, {0x80000000, 0}, {0x80000001, 0}})
    cpu.leaf(l, s) = ALL;
  return cpu;
}

// Starts from every feature and removes the groups. Groups may overlap, since clearing a feature
// twice changes nothing, and an empty list gives the full set.
FeatureSet all_but(std::initializer_list<std::initializer_list<Feature>> groups) {
  FeatureSet s{};
  for (u8 n = 0; n < Feature::COUNT; ++n) s.set(Feature::from_number(n), true);
  for (auto g : groups)
    for (Feature f : g) s.clear(f);
  return s;
}

// Sets are compared as lists of names, so that a failure shows which features differ.
std::string names(const FeatureSet& s) {
  std::string out;
  for (u8 n = 0; n < Feature::COUNT; ++n)
    if (s.has(Feature::from_number(n))) {
      quon::Str name = Feature::from_number(n).to_str();
      out.append(name.ptr, name.len).push_back(' ');
    }
  return out;
}

const std::initializer_list<Feature> AMD_ONLY = {F::sse4a, F::xop, F::tbm};
// Features from leaf 0xD, subleaf 1. They are also part of AVX_STATE, because they go away when
// the AVX state is not enabled.
const std::initializer_list<Feature> XSAVE_LEAF = {F::xsaveopt, F::xsavec, F::xsaves};
// What must disappear when the operating system does not enable the AVX state. xsave is among
// them: detection reports it only together with that state. f16c and vaes are not, so the cases
// expect them to stay.
const std::initializer_list<Feature> AVX_STATE = {
    F::xsave, F::avx, F::avx2, F::fma, F::sha512, F::sm3, F::sm4, F::avxvnni, F::avxifma,
    F::avxvnniint8, F::avxneconvert, F::avxvnniint16, F::xsaveopt, F::xsavec, F::xsaves};
// These need the opmask and both ZMM state bits on top of the AVX state, and also fma and f16c;
// the table takes away each of these in turn.
const std::initializer_list<Feature> AVX512 = {
    F::avx512f, F::avx512dq, F::avx512ifma, F::avx512pf, F::avx512er, F::avx512cd,
    F::avx512bw, F::avx512vl, F::avx512vbmi, F::avx512vbmi2, F::avx512vnni,
    F::avx512bitalg, F::avx512vpopcntdq, F::avx512vp2intersect, F::avx512fp16,
    F::avx512bf16};
// The part of AMX that is read from leaf 0x1E, subleaf 1; the other AMX features come from leaf 7.
const std::initializer_list<Feature> AMX_LEAF = {F::amx_fp8, F::amx_transpose, F::amx_tf32,
                                                 F::amx_avx512, F::amx_movrs};
const std::initializer_list<Feature> AMX = {F::amx_bf16, F::amx_tile, F::amx_int8,
                                            F::amx_fp16, F::amx_complex, F::amx_fp8,
                                            F::amx_transpose, F::amx_tf32, F::amx_avx512,
                                            F::amx_movrs};
// Features that vanish when leaf 7 cannot be read, including those that only depend on it, such as
// kl and the AVX10 versions. The AVX-512 ones depend on it too but have their own group.
const std::initializer_list<Feature> LEAF7 = {
    F::rdseed, F::sha, F::gfni, F::vaes, F::vpclmulqdq, F::bmi1, F::bmi2, F::adx, F::rtm,
    F::movrs, F::ermsb, F::kl, F::widekl, F::avx2, F::sha512, F::sm3, F::sm4, F::avxvnni,
    F::avxifma, F::avxvnniint8, F::avxneconvert, F::avxvnniint16, F::amx_bf16, F::amx_tile,
    F::amx_int8, F::amx_fp16, F::amx_complex, F::apxf, F::avx10_1, F::avx10_2};

// change edits a processor that starts out reporting everything; as a plain function pointer it
// takes only lambdas without captures.
struct Case {
  const char* name;
  void (*change)(FakeCpu&);
  const char* vendor;
  FeatureSet expected;
};

// Builds an XCR0 value with all bits set but the given ones: without({2}) ends in 0xfb, everything
// but the AVX state.
u64 without(std::initializer_list<int> bits) {
  u64 x = ~u64(0);
  for (int b : bits) x &= ~(u64(1) << b);
  return x;
}

}  // namespace

TEST(DetectFeatures, RegisterTables) {
  const char AMD[] = "AuthenticAMD";
  const char INTEL[] = "GenuineIntel";
  // Most cases take away one thing and expect exactly its dependants to go. The leaf limits sit
  // one below the leaf concerned: 6 for 7, 12 for 0xD, 29 for 0x1E. The AVX10 value 0xffffff01
  // must count as version 1, so only the low byte may be used. BMI depends on the vendor: Intel
  // loses it without usable AVX, AMD keeps it.
  const Case cases[] = {
      {"everything, AMD", [](FakeCpu&) {}, AMD, all_but({})},
      {"everything, Hygon", [](FakeCpu&) {}, "HygonGenuine", all_but({})},
      {"everything, Intel: no AMD-only features", [](FakeCpu&) {}, INTEL, all_but({AMD_ONLY})},
      {"highest leaf 0: nothing", [](FakeCpu& c) { c.leaf(0).eax = 0; }, AMD, FeatureSet{}},
      {"highest leaf 6: leaf 7 and above unread",
       [](FakeCpu& c) { c.leaf(0).eax = 6; }, AMD, all_but({LEAF7, XSAVE_LEAF, AMX_LEAF, AVX512})},
      {"highest leaf 12: no xsave leaf", [](FakeCpu& c) { c.leaf(0).eax = 12; }, AMD,
       all_but({XSAVE_LEAF, AMX_LEAF})},
      {"highest leaf 29: no AMX leaf", [](FakeCpu& c) { c.leaf(0).eax = 29; }, AMD,
       all_but({AMX_LEAF})},
      {"no extended leaves", [](FakeCpu& c) { c.leaf(0x80000000).eax = 0; }, AMD,
       all_but({{F::lzcnt}, AMD_ONLY})},
      {"OSXSAVE clear: no extended-register feature",
       [](FakeCpu& c) { c.leaf(1).ecx &= ~(u32(1) << 27); }, AMD,
       all_but({AVX_STATE, AVX512, AMX, {F::apxf, F::avx10_1, F::avx10_2}})},
      {"XSAVE clear", [](FakeCpu& c) { c.leaf(1).ecx &= ~(u32(1) << 26); }, AMD,
       all_but({AVX_STATE, AVX512, AMX, {F::apxf, F::avx10_1, F::avx10_2}})},
      {"XCR0 without AVX state: AMX stays", [](FakeCpu& c) { c.xcr0 = without({2}); }, AMD,
       all_but({AVX_STATE, AVX512})},
      {"XCR0 without SSE state", [](FakeCpu& c) { c.xcr0 = without({1}); }, AMD,
       all_but({AVX_STATE, AVX512})},
      {"XCR0 without opmask", [](FakeCpu& c) { c.xcr0 = without({5}); }, AMD, all_but({AVX512})},
      {"XCR0 without low ZMM", [](FakeCpu& c) { c.xcr0 = without({6}); }, AMD, all_but({AVX512})},
      {"XCR0 without high ZMM", [](FakeCpu& c) { c.xcr0 = without({7}); }, AMD, all_but({AVX512})},
      {"no FMA: no AVX-512", [](FakeCpu& c) { c.leaf(1).ecx &= ~(u32(1) << 12); }, AMD,
       all_but({AVX512, {F::fma}})},
      {"no F16C: no AVX-512", [](FakeCpu& c) { c.leaf(1).ecx &= ~(u32(1) << 29); }, AMD,
       all_but({AVX512, {F::f16c}})},
      {"XCR0 without tile config", [](FakeCpu& c) { c.xcr0 = without({17}); }, AMD, all_but({AMX})},
      {"XCR0 without tile data", [](FakeCpu& c) { c.xcr0 = without({18}); }, AMD, all_but({AMX})},
      {"XCR0 without APX state", [](FakeCpu& c) { c.xcr0 = without({19}); }, AMD,
       all_but({{F::apxf}})},
      {"no Key Locker: its leaf unread", [](FakeCpu& c) { c.leaf(7).ecx &= ~(u32(1) << 23); },
       AMD, all_but({{F::kl, F::widekl}})},
      {"AVX10 version 1", [](FakeCpu& c) { c.leaf(0x24).ebx = 0xffffff01; }, AMD,
       all_but({{F::avx10_2}})},
      {"AVX10 version 2", [](FakeCpu& c) { c.leaf(0x24).ebx = 2; }, AMD, all_but({})},
      {"no AVX10", [](FakeCpu& c) { c.leaf(7, 1).edx &= ~(u32(1) << 19); }, AMD,
       all_but({{F::avx10_1, F::avx10_2}})},
      {"Intel without AVX: BMI cleared", [](FakeCpu& c) { c.leaf(1).ecx &= ~(u32(1) << 28); },
       INTEL, all_but({AMD_ONLY, {F::avx, F::bmi1, F::bmi2}})},
      {"Intel without OS support: BMI cleared",
       [](FakeCpu& c) { c.leaf(1).ecx &= ~(u32(1) << 27); }, INTEL,
       all_but({AMD_ONLY, AVX_STATE, AVX512, AMX, {F::apxf, F::avx10_1, F::avx10_2},
                {F::bmi1, F::bmi2}})},
      {"AMD without AVX keeps BMI", [](FakeCpu& c) { c.leaf(1).ecx &= ~(u32(1) << 28); }, AMD,
       all_but({{F::avx}})},
  };
  for (const Case& c : cases) {
    // A fresh processor for each case, so that no change carries over to the next.
    FakeCpu cpu = everything(c.vendor);
    c.change(cpu);
    FeatureSet got = detect_features(cpu.processor());
    EXPECT_EQ(names(got), names(c.expected)) << c.name;
    // names() asks only for numbers below COUNT, so a stray bit in the last word would not show up
    // in the comparison above.
    EXPECT_EQ(got.words[3], 0u) << c.name;
  }
}

TEST(DetectFeatures, SingleBitsLandOnTheirFeature) {
  // One register bit at a time on an otherwise empty processor (with OS support for every
  // state): the bit gives exactly its feature.
  struct Bit {
    u32 leaf, subleaf;
    // A pointer to member selects the register, so one loop can serve all four.
    u32 CpuidResult::*reg;
    int bit;
    Feature feature;
  } bits[] = {
      {1, 0, &CpuidResult::ecx, 25, F::aes},          {1, 0, &CpuidResult::ecx, 0, F::sse3},
      {1, 0, &CpuidResult::edx, 26, F::sse2},         {1, 0, &CpuidResult::ecx, 13, F::cmpxchg16b},
      {7, 0, &CpuidResult::ebx, 18, F::rdseed},       {7, 0, &CpuidResult::ecx, 9, F::vaes},
      {7, 1, &CpuidResult::eax, 31, F::movrs},        {0x80000001, 0, &CpuidResult::ecx, 5, F::lzcnt},
      {0x80000001, 0, &CpuidResult::ecx, 6, F::sse4a}, {7, 0, &CpuidResult::ebx, 5, F::avx2},
      {7, 1, &CpuidResult::edx, 10, F::avxvnniint16}, {7, 0, &CpuidResult::edx, 24, F::amx_tile},
      {0xD, 1, &CpuidResult::eax, 3, F::xsaves},      {0x1E, 1, &CpuidResult::eax, 8, F::amx_movrs},
  };
  for (const Bit& b : bits) {
    FakeCpu cpu;
    cpu.leaf(0).eax = 0x24;
    set_vendor(cpu.leaf(0), "AuthenticAMD");
    // The extended leaves have their own limit; it must reach 0x80000001, or lzcnt and sse4a would
    // not be read.
    cpu.leaf(0x80000000).eax = 0x80000008;
    // Cleared explicitly, since a missing leaf answers with all ones. 0x19 and 0x24 stay missing
    // on purpose of the check: reading them without their enabling bits in leaf 7 would add
    // features.
    for (auto [l, s] : {std::pair<u32, u32>{1, 0}, {7, 0}, {7, 1}, {0xD, 1}, {0x1E, 1},
                        {0x80000001, 0}})
      cpu.leaf(l, s) = CpuidResult{};
    cpu.leaf(1).ecx = (u32(1) << 26) | (u32(1) << 27);  // XSAVE enabled by the OS
    // Uses |= because leaf 1 ecx already holds the two XSAVE bits, which an assignment would wipe
    // out for bits such as aes.
    cpu.leaf(b.leaf, b.subleaf).*b.reg |= u32(1) << b.bit;
    FeatureSet expected{};
    expected.set(b.feature, true);
    // XSAVE comes with the enabled extended state.
    expected.set(F::xsave, true);
    EXPECT_EQ(names(detect_features(cpu.processor())), names(expected))
        << "leaf " << b.leaf << "." << b.subleaf << " bit " << b.bit;
  }
}

TEST(DetectFeatures, NoXgetbvWithoutOsSupport) {
  // On a processor whose operating system has not enabled XSAVE, xgetbv faults.
  FakeCpu cpu = everything("GenuineIntel");
  // Clears only bit 27, OSXSAVE. Bit 26, XSAVE, stays set, so the processor still offers the
  // instruction and detection has to look at the operating system's bit.
  cpu.leaf(1).ecx &= ~(u32(1) << 27);
  // The returned features do not matter here; the call is made for the count it leaves behind.
  detect_features(cpu.processor());
  EXPECT_EQ(cpu.xgetbv_calls, 0);
}
