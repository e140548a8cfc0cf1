// The process-wide cache of processor features that compiled code tests inline.
//
// `CACHE` is three 32-bit words, exported data: word i holds features 31i to 31i + 30 in
// its bits 0 to 30 (feature f is bit f % 31 of word f / 31), and bit 31 of every word is
// set once detection has run. A word of 0 means "not detected yet": the reader then calls
// `detect_and_initialize`, which asks the processor and the operating system, stores all
// three words and returns the whole feature set. Detection may run more than once when
// threads race on first use; every run stores the same words, so readers see either 0 or
// the final value and no ordering beyond the atomic stores is needed.
//
// After first use, `test` is one load and a bit test; the call is on the cold path only.
//
//   if (std_detect::detect::cache::test(Feature::avx2)) use_avx2();
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>

#include "core/export.h"
#include "core/types.h"
#include "std_detect/detect/arch/x86.h"

namespace quon::std_detect::detect::cache {

using arch::x86::Feature;

// A set of features: feature f is bit f % 32 of word f / 32. The fourth word stays 0.
struct FeatureSet {
  u32 words[4];

  constexpr bool has(Feature f) const { return (words[f.number / 32] >> (f.number % 32)) & 1; }
  constexpr void set(Feature f, bool on) {
    u32 mask = u32(1) << (f.number % 32);
    words[f.number / 32] = on ? words[f.number / 32] | mask : words[f.number / 32] & ~mask;
  }
  constexpr void clear(Feature f) { set(f, false); }
  constexpr bool operator==(const FeatureSet&) const = default;
};
static_assert(sizeof(FeatureSet) == 16 && alignof(FeatureSet) == 4);
static_assert(offsetof(FeatureSet, words) == 0);
static_assert(::std::is_trivially_copyable_v<FeatureSet>);

// Features per cache word, and the bit that marks a word as initialised.
inline constexpr u32 FEATURES_PER_WORD = 31;
inline constexpr u32 INITIALIZED = u32(1) << 31;
inline constexpr usize CACHE_WORDS = 3;

QUON_EXPORT extern constinit ::std::atomic<u32> CACHE[CACHE_WORDS];
static_assert(sizeof(::std::atomic<u32>) == 4 && ::std::atomic<u32>::is_always_lock_free);

// Detects, stores the three cache words, returns the set (through a hidden result
// pointer, as a 16-byte record).
QUON_EXPORT FeatureSet detect_and_initialize();

// The cache words that hold `set`, each with the initialised bit.
constexpr void cache_words(const FeatureSet& set, u32 (&out)[CACHE_WORDS]) {
  for (u32 w = 0; w < CACHE_WORDS; ++w) {
    u32 word = INITIALIZED;
    for (u32 bit = 0; bit < FEATURES_PER_WORD; ++bit) {
      u32 f = w * FEATURES_PER_WORD + bit;
      if ((set.words[f / 32] >> (f % 32)) & 1) word |= u32(1) << bit;
    }
    out[w] = word;
  }
}

// Whether the processor has `f` and the operating system supports it; detects on first use.
inline bool test(Feature f) {
  u32 word = CACHE[f.number / FEATURES_PER_WORD].load(::std::memory_order_relaxed);
  if (__builtin_expect(word == 0, 0)) return detect_and_initialize().has(f);
  return (word >> (f.number % FEATURES_PER_WORD)) & 1;
}

}  // namespace quon::std_detect::detect::cache
