// The cache on this machine: its layout, its agreement with the processor read directly
// and with the flags the kernel lists, and first use from several threads at once.
#include "std_detect/detect/cache.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using quon::u32;
using quon::u64;
using quon::u8;
using quon::std_detect::detect::arch::x86::Feature;
using quon::std_detect::detect::cache::CACHE;
using quon::std_detect::detect::cache::cache_words;
using quon::std_detect::detect::cache::detect_and_initialize;
using quon::std_detect::detect::cache::FeatureSet;
using quon::std_detect::detect::cache::test;

std::string name_of(Feature f) {
  quon::Str s = f.to_str();
  return std::string(s.ptr, s.len);
}

// Zero also clears the top bit that marks a word as detected, so the next query has to run
// detection again. Relaxed stores are enough because the threads that read the cache are created
// afterwards.
void reset_cache() {
  for (auto& w : CACHE) w.store(0, std::memory_order_relaxed);
}

}  // namespace

TEST(FeatureCache, WordLayout) {
  // Each word holds 31 features below the marker in bit 31, so feature n sits in word n / 31 at
  // bit n % 31. The cases include the borders: gfni is the last bit of word 0 and vaes the first
  // of word 1; xop, number 76, gives word 2, bit 14.
  struct Case {
    Feature feature;
    int word;
    u32 bits;
  } cases[] = {
      {Feature::aes, 0, 1u << 0},        {Feature::sse4a, 0, 1u << 12},
      {Feature::gfni, 0, 1u << 30},      {Feature::vaes, 1, 1u << 0},
      {Feature::avx10_2, 1, 1u << 24},   {Feature::bmi2, 1, 1u << 28},
      {Feature::popcnt, 2, 1u << 0},     {Feature::xop, 2, 1u << 14},
  };
  for (const Case& c : cases) {
    FeatureSet set{};
    set.set(c.feature, true);
    u32 words[3];
    cache_words(set, words);
    // All three words are compared, so a bit that lands in the wrong word or in two words is
    // noticed.
    for (int w = 0; w < 3; ++w)
      EXPECT_EQ(words[w], 0x80000000u | (w == c.word ? c.bits : 0u)) << name_of(c.feature);
  }
  u32 empty[3];
  cache_words(FeatureSet{}, empty);  // an empty set still marks the cache as detected
  EXPECT_EQ(empty[0], 0x80000000u);
  EXPECT_EQ(empty[1], 0x80000000u);
  EXPECT_EQ(empty[2], 0x80000000u);
}

TEST(FeatureCache, Names) {
  // A feature's number decides its place in the cache, so these pairs pin the numbering as well as
  // the spelling.
  EXPECT_EQ(name_of(Feature::from_number(68)), "cmpxchg16b");
  EXPECT_EQ(name_of(Feature::from_number(54)), "avx10.1");
  EXPECT_EQ(name_of(Feature::from_number(10)), "sse4.1");
  EXPECT_EQ(name_of(Feature::from_number(43)), "amx-tile");
  EXPECT_EQ(name_of(Feature::from_number(76)), "xop");
  std::set<std::string> seen;
  for (u8 n = 0; n < Feature::COUNT; ++n) seen.insert(name_of(Feature::from_number(n)));
  // The set drops duplicates, so a full count means that no two features share a name.
  EXPECT_EQ(seen.size(), size_t(Feature::COUNT));
}

TEST(FeatureCache, DetectionFillsTheCache) {
  reset_cache();
  // The cache was just emptied, so this call must detect before it answers; taking the zero words
  // for an answer would give false.
  EXPECT_TRUE(test(Feature::sse2));  // the library itself is built for SSE2
  FeatureSet set = detect_and_initialize();
  u32 words[3];
  cache_words(set, words);
  // Detection has run twice by now; the cached words must match the set that the second run
  // returned.
  for (int w = 0; w < 3; ++w) EXPECT_EQ(CACHE[w].load(), words[w]);
  for (u8 n = 0; n < Feature::COUNT; ++n)
    EXPECT_EQ(test(Feature::from_number(n)), set.has(Feature::from_number(n)))
        << name_of(Feature::from_number(n));
}

namespace {

// The processor's answers, read here with the instructions themselves, so that the
// comparison below does not go through the detection code it checks.
struct Regs {
  u32 r[4];  // eax, ebx, ecx, edx
};
enum Reg { EAX, EBX, ECX, EDX };

Regs raw_cpuid(u32 leaf, u32 subleaf) {
  Regs x;
  asm volatile("cpuid" : "=a"(x.r[0]), "=b"(x.r[1]), "=c"(x.r[2]), "=d"(x.r[3])
               : "a"(leaf), "c"(subleaf));
  return x;
}

// A leaf above the highest one of its range reads as zeros.
Regs leaf(u32 leaf, u32 subleaf = 0) {
  u32 base = leaf & 0x80000000u;
  if (raw_cpuid(base, 0).r[0] < leaf) return Regs{};
  return raw_cpuid(leaf, subleaf);
}

bool vendor_is(const char (&name)[13]) {
  Regs l0 = leaf(0);
  u32 parts[3] = {l0.r[EBX], l0.r[EDX], l0.r[ECX]};
  return std::memcmp(parts, name, 12) == 0;
}

u64 raw_xcr0() {
  u32 lo, hi;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (u64(hi) << 32) | lo;
}

bool bit(u32 leaf_no, u32 subleaf, Reg reg, int n) {
  return (leaf(leaf_no, subleaf).r[reg] >> n) & 1;
}

// What must hold besides the feature's own bit.
enum class Needs {
  nothing,     // a plain processor bit
  amd,         // a bit of AMD's extended leaf, meaningless on other vendors
  vex,         // VEX-encoded: Intel parts without AVX report the bit but cannot decode it
  sse_avx,     // the SSE and AVX register states saved by the OS
  avx512,      // those plus opmask and ZMM states, and FMA and F16C
  amx,         // the tile configuration and tile data states
  apx,         // the extended general-register state
  osxsave,     // XSAVE enabled by the OS
};

struct Rule {
  Feature feature;
  u32 leaf, subleaf;
  Reg reg;
  int bit;
  Needs needs;
};

constexpr u32 L7 = 7, E1 = 0x80000001u, XS = 0xD, KL = 0x19, AMX = 0x1E;

// The processor-feature rules, feature by feature.
constexpr Rule RULES[] = {
    {Feature::aes, 1, 0, ECX, 25, Needs::nothing},
    {Feature::pclmulqdq, 1, 0, ECX, 1, Needs::nothing},
    {Feature::rdrand, 1, 0, ECX, 30, Needs::nothing},
    {Feature::rdseed, L7, 0, EBX, 18, Needs::nothing},
    {Feature::tsc, 1, 0, EDX, 4, Needs::nothing},
    {Feature::mmx, 1, 0, EDX, 23, Needs::nothing},
    {Feature::sse, 1, 0, EDX, 25, Needs::nothing},
    {Feature::sse2, 1, 0, EDX, 26, Needs::nothing},
    {Feature::sse3, 1, 0, ECX, 0, Needs::nothing},
    {Feature::ssse3, 1, 0, ECX, 9, Needs::nothing},
    {Feature::sse4_1, 1, 0, ECX, 19, Needs::nothing},
    {Feature::sse4_2, 1, 0, ECX, 20, Needs::nothing},
    {Feature::sha, L7, 0, EBX, 29, Needs::nothing},
    {Feature::gfni, L7, 0, ECX, 8, Needs::nothing},
    {Feature::vaes, L7, 0, ECX, 9, Needs::nothing},
    {Feature::vpclmulqdq, L7, 0, ECX, 10, Needs::nothing},
    {Feature::f16c, 1, 0, ECX, 29, Needs::nothing},
    {Feature::lzcnt, E1, 0, ECX, 5, Needs::nothing},
    {Feature::popcnt, 1, 0, ECX, 23, Needs::nothing},
    {Feature::fxsr, 1, 0, EDX, 24, Needs::nothing},
    {Feature::cmpxchg16b, 1, 0, ECX, 13, Needs::nothing},
    {Feature::adx, L7, 0, EBX, 19, Needs::nothing},
    {Feature::rtm, L7, 0, EBX, 11, Needs::nothing},
    {Feature::movbe, 1, 0, ECX, 22, Needs::nothing},
    {Feature::movrs, L7, 1, EAX, 31, Needs::nothing},
    {Feature::ermsb, L7, 0, EBX, 9, Needs::nothing},
    {Feature::sse4a, E1, 0, ECX, 6, Needs::amd},
    {Feature::xop, E1, 0, ECX, 11, Needs::amd},
    {Feature::tbm, E1, 0, ECX, 21, Needs::amd},
    {Feature::bmi1, L7, 0, EBX, 3, Needs::vex},
    {Feature::bmi2, L7, 0, EBX, 8, Needs::vex},
    {Feature::xsave, 1, 0, ECX, 26, Needs::sse_avx},
    {Feature::xsaveopt, XS, 1, EAX, 0, Needs::sse_avx},
    {Feature::xsavec, XS, 1, EAX, 1, Needs::sse_avx},
    {Feature::xsaves, XS, 1, EAX, 3, Needs::sse_avx},
    {Feature::avx, 1, 0, ECX, 28, Needs::sse_avx},
    {Feature::avx2, L7, 0, EBX, 5, Needs::sse_avx},
    {Feature::fma, 1, 0, ECX, 12, Needs::sse_avx},
    {Feature::sha512, L7, 1, EAX, 0, Needs::sse_avx},
    {Feature::sm3, L7, 1, EAX, 1, Needs::sse_avx},
    {Feature::sm4, L7, 1, EAX, 2, Needs::sse_avx},
    {Feature::avxvnni, L7, 1, EAX, 4, Needs::sse_avx},
    {Feature::avxifma, L7, 1, EAX, 23, Needs::sse_avx},
    {Feature::avxvnniint8, L7, 1, EDX, 4, Needs::sse_avx},
    {Feature::avxneconvert, L7, 1, EDX, 5, Needs::sse_avx},
    {Feature::avxvnniint16, L7, 1, EDX, 10, Needs::sse_avx},
    {Feature::avx512f, L7, 0, EBX, 16, Needs::avx512},
    {Feature::avx512dq, L7, 0, EBX, 17, Needs::avx512},
    {Feature::avx512ifma, L7, 0, EBX, 21, Needs::avx512},
    {Feature::avx512pf, L7, 0, EBX, 26, Needs::avx512},
    {Feature::avx512er, L7, 0, EBX, 27, Needs::avx512},
    {Feature::avx512cd, L7, 0, EBX, 28, Needs::avx512},
    {Feature::avx512bw, L7, 0, EBX, 30, Needs::avx512},
    {Feature::avx512vl, L7, 0, EBX, 31, Needs::avx512},
    {Feature::avx512vbmi, L7, 0, ECX, 1, Needs::avx512},
    {Feature::avx512vbmi2, L7, 0, ECX, 6, Needs::avx512},
    {Feature::avx512vnni, L7, 0, ECX, 11, Needs::avx512},
    {Feature::avx512bitalg, L7, 0, ECX, 12, Needs::avx512},
    {Feature::avx512vpopcntdq, L7, 0, ECX, 14, Needs::avx512},
    {Feature::avx512vp2intersect, L7, 0, EDX, 8, Needs::avx512},
    {Feature::avx512fp16, L7, 0, EDX, 23, Needs::avx512},
    {Feature::avx512bf16, L7, 1, EAX, 5, Needs::avx512},
    {Feature::amx_bf16, L7, 0, EDX, 22, Needs::amx},
    {Feature::amx_tile, L7, 0, EDX, 24, Needs::amx},
    {Feature::amx_int8, L7, 0, EDX, 25, Needs::amx},
    {Feature::amx_fp16, L7, 1, EAX, 21, Needs::amx},
    {Feature::amx_complex, L7, 1, EDX, 8, Needs::amx},
    {Feature::amx_fp8, AMX, 1, EAX, 4, Needs::amx},
    {Feature::amx_transpose, AMX, 1, EAX, 5, Needs::amx},
    {Feature::amx_tf32, AMX, 1, EAX, 6, Needs::amx},
    {Feature::amx_avx512, AMX, 1, EAX, 7, Needs::amx},
    {Feature::amx_movrs, AMX, 1, EAX, 8, Needs::amx},
    {Feature::apxf, L7, 1, EDX, 21, Needs::apx},
    {Feature::avx10_1, L7, 1, EDX, 19, Needs::osxsave},
};

bool expected(const Rule& r) {
  if (!bit(r.leaf, r.subleaf, r.reg, r.bit)) return false;
  bool osxsave = bit(1, 0, ECX, 26) && bit(1, 0, ECX, 27);
  u64 xcr0 = osxsave ? raw_xcr0() : 0;
  auto states = [&](u64 mask) { return osxsave && (xcr0 & mask) == mask; };
  switch (r.needs) {
    case Needs::nothing: return true;
    case Needs::amd: return vendor_is("AuthenticAMD") || vendor_is("HygonGenuine");
    case Needs::vex:
      return !vendor_is("GenuineIntel") || (states(0x6) && bit(1, 0, ECX, 28));
    case Needs::sse_avx: return states(0x6);
    case Needs::avx512:
      return states(0xE6) && bit(1, 0, ECX, 12) && bit(1, 0, ECX, 29);
    case Needs::amx: return states(u64(3) << 17);
    case Needs::apx: return states(u64(1) << 19);
    case Needs::osxsave: return osxsave;
  }
  return false;
}

}  // namespace

TEST(FeatureCache, AgreesWithTheProcessor) {
  FeatureSet set = detect_and_initialize();
  std::set<u8> covered;
  for (const Rule& r : RULES) {
    covered.insert(r.feature.number);
    EXPECT_EQ(set.has(r.feature), expected(r)) << name_of(r.feature);
  }
  // The features whose report sits in a leaf of its own.
  bool kl = bit(L7, 0, ECX, 23);
  EXPECT_EQ(set.has(Feature::kl), kl && bit(KL, 0, EBX, 0));
  EXPECT_EQ(set.has(Feature::widekl), kl && bit(KL, 0, EBX, 2));
  bool avx10 = set.has(Feature::avx10_1);
  EXPECT_EQ(set.has(Feature::avx10_2), avx10 && (leaf(0x24).r[EBX] & 0xff) > 1);
  covered.insert({Feature(Feature::kl).number, Feature(Feature::widekl).number,
                  Feature(Feature::avx10_2).number});
  EXPECT_EQ(covered.size(), size_t(Feature::COUNT)) << "a feature without a rule here";
}

TEST(FeatureCache, DetectsWhatTheKernelLists) {
  // The kernel may hide a flag (an erratum, `clearcpuid=`, a feature it does not know), so
  // only one direction holds: a flag it lists is one the processor reports. Features that
  // need the OS to save registers, or that the vendor rules above correct, are left out.
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  std::set<std::string> flags;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string w; words >> w;) flags.insert(w);
    break;
  }
  if (flags.empty()) GTEST_SKIP() << "no flags line in /proc/cpuinfo to compare with";
  const std::map<u8, const char*> kernel_name = {
      {Feature::sse3, "pni"}, {Feature::sse4_1, "sse4_1"}, {Feature::sse4_2, "sse4_2"},
      {Feature::sha, "sha_ni"}, {Feature::lzcnt, "abm"},
      {Feature::cmpxchg16b, "cx16"}, {Feature::ermsb, "erms"},
  };
  FeatureSet set = detect_and_initialize();
  int compared = 0;
  for (const Rule& r : RULES) {
    if (r.needs != Needs::nothing) continue;
    auto k = kernel_name.find(r.feature.number);
    std::string flag = k != kernel_name.end() ? k->second : name_of(r.feature);
    if (flags.count(flag) == 0) continue;
    ++compared;
    EXPECT_TRUE(set.has(r.feature)) << "the kernel lists " << flag;
  }
  EXPECT_GT(compared, 0) << "no flag of the kernel's matched";
}

TEST(FeatureCache, ConcurrentFirstUse) {
  // Threads that all find the cache empty detect side by side and store the same words.
  constexpr int N = 8;
  reset_cache();
  pthread_barrier_t start;
  // The barrier lets all N threads go together, which makes it likely that several find the cache
  // still empty.
  pthread_barrier_init(&start, nullptr, N);
  // Each thread writes only its own slot, and the slots are read after the joins. The start
  // routine must be a plain function pointer, so the lambda captures nothing and gets everything
  // through the slot.
  struct Slot {
    pthread_barrier_t* start;
    bool avx2;
    FeatureSet set;
  } slots[N];
  pthread_t threads[N];
  for (int i = 0; i < N; ++i) {
    slots[i].start = &start;
    pthread_create(&threads[i], nullptr, [](void* p) -> void* {
      auto* s = static_cast<Slot*>(p);
      pthread_barrier_wait(s->start);
      // test comes first so that it meets the empty cache; detect_and_initialize before it would
      // already have filled the words.
      s->avx2 = test(Feature::avx2);
      s->set = detect_and_initialize();
      return nullptr;
    }, &slots[i]);
  }
  for (pthread_t t : threads) pthread_join(t, nullptr);
  pthread_barrier_destroy(&start);
  u32 words[3];
  cache_words(slots[0].set, words);
  for (int i = 0; i < N; ++i) {
    // Since all threads found the same set, it does not matter whose store to the cache came last.
    EXPECT_EQ(slots[i].set, slots[0].set);
    EXPECT_EQ(slots[i].avx2, slots[0].set.has(Feature::avx2));
  }
  for (int w = 0; w < 3; ++w) EXPECT_EQ(CACHE[w].load(), words[w]);
}
