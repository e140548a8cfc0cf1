/*
 * Runs x86 detection and publishes the result in the shared cache words.
 */
#include "std_detect/detect/cache.h"

#include "std_detect/detect/os/x86.h"

namespace quon::std_detect::detect::cache {

// Constant initialisation makes the zero words valid even for code in static constructors.
constinit ::std::atomic<u32> CACHE[CACHE_WORDS] = {};

FeatureSet detect_and_initialize() {
  FeatureSet set = os::x86::detect_features(os::x86::Processor::native());
  u32 words[CACHE_WORDS];
  cache_words(set, words);
  for (usize i = 0; i < CACHE_WORDS; ++i) CACHE[i].store(words[i], ::std::memory_order_relaxed);
  return set;
}

}  // namespace quon::std_detect::detect::cache
