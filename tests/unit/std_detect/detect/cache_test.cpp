// The cache on this machine: its layout, its agreement with what the kernel reports in
// /proc/cpuinfo, and first use from several threads at once.
#include "std_detect/detect/cache.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using quon::u32;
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

TEST(FeatureCache, AgreesWithTheKernel) {
  // Our names beside the kernel's flag names, where the kernel reports the same thing.
  // The kernel, like detection, hides what the operating system does not enable.
  const std::pair<Feature, const char*> map[] = {
      {Feature::aes, "aes"},           {Feature::pclmulqdq, "pclmulqdq"},
      {Feature::rdrand, "rdrand"},     {Feature::rdseed, "rdseed"},
      {Feature::tsc, "tsc"},           {Feature::mmx, "mmx"},
      {Feature::sse, "sse"},           {Feature::sse2, "sse2"},
      {Feature::sse3, "pni"},          {Feature::ssse3, "ssse3"},
      {Feature::sse4_1, "sse4_1"},     {Feature::sse4_2, "sse4_2"},
      {Feature::sse4a, "sse4a"},       {Feature::sha, "sha_ni"},
      {Feature::avx, "avx"},           {Feature::avx2, "avx2"},
      {Feature::avx512f, "avx512f"},   {Feature::avx512cd, "avx512cd"},
      {Feature::avx512bw, "avx512bw"}, {Feature::avx512dq, "avx512dq"},
      {Feature::avx512vl, "avx512vl"}, {Feature::avx512ifma, "avx512ifma"},
      {Feature::avx512vbmi, "avx512vbmi"}, {Feature::avx512vbmi2, "avx512_vbmi2"},
      {Feature::avx512vnni, "avx512_vnni"}, {Feature::avx512bitalg, "avx512_bitalg"},
      {Feature::avx512vpopcntdq, "avx512_vpopcntdq"}, {Feature::avx512bf16, "avx512_bf16"},
      {Feature::avx512fp16, "avx512_fp16"}, {Feature::gfni, "gfni"},
      {Feature::vaes, "vaes"},         {Feature::vpclmulqdq, "vpclmulqdq"},
      {Feature::f16c, "f16c"},         {Feature::fma, "fma"},
      {Feature::bmi1, "bmi1"},         {Feature::bmi2, "bmi2"},
      {Feature::lzcnt, "abm"},         {Feature::tbm, "tbm"},
      {Feature::popcnt, "popcnt"},     {Feature::fxsr, "fxsr"},
      {Feature::xsave, "xsave"},       {Feature::xsaveopt, "xsaveopt"},
      {Feature::xsaves, "xsaves"},     {Feature::xsavec, "xsavec"},
      {Feature::cmpxchg16b, "cx16"},   {Feature::adx, "adx"},
      {Feature::rtm, "rtm"},           {Feature::movbe, "movbe"},
      {Feature::ermsb, "erms"},        {Feature::xop, "xop"},
      {Feature::amx_tile, "amx_tile"}, {Feature::amx_int8, "amx_int8"},
      {Feature::amx_bf16, "amx_bf16"}, {Feature::avxvnni, "avx_vnni"},
  };
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  std::set<std::string> flags;
  while (std::getline(cpuinfo, line)) {
    // rfind with position 0 can match only at the start of the line, so lines with "flags" further
    // in are passed over. Only the first such line is read, which is the first processor listed.
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    // Flags are stored as whole words, so "avx2" in the line does not count as "avx".
    for (std::string w; words >> w;) flags.insert(w);
    break;
  }
  // The set also stays empty when the file cannot be opened; without the skip, every feature
  // detected would be reported as a mismatch.
  if (flags.empty()) GTEST_SKIP() << "no flags line in /proc/cpuinfo";
  FeatureSet set = detect_and_initialize();
  // The check works both ways: a feature missing from our set fails just like one that the kernel
  // does not list.
  for (auto [feature, flag] : map)
    EXPECT_EQ(set.has(feature), flags.count(flag) == 1) << name_of(feature) << " / " << flag;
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
