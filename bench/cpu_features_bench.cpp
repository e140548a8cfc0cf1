// A feature test after first use: the inline check of the exported cache against the C
// compiler's own `__builtin_cpu_supports`, in the same run. After the run, one ratio line
// (quon time / peer time). The check is one load and a bit test with no call: see
// `check_avx2` below in `objdump -d --no-show-raw-insn bench/cpu_features_bench`.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "std_detect/detect/cache.h"
#include "ratio_reporter.h"

namespace {

using quon::std_detect::detect::arch::x86::Feature;
namespace cache = quon::std_detect::detect::cache;

// Kept out of line so that its code can be read on its own.
[[gnu::noinline]] bool check_avx2() { return cache::test(Feature::avx2); }

// Eight tests per iteration, of features in all three cache words.
void BM_quon_test(benchmark::State& state) {
  cache::test(Feature::sse2);  // first use: detection
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache::test(Feature::avx2));
    benchmark::DoNotOptimize(cache::test(Feature::sse4_2));
    benchmark::DoNotOptimize(cache::test(Feature::vaes));
    benchmark::DoNotOptimize(cache::test(Feature::avx512f));
    benchmark::DoNotOptimize(cache::test(Feature::popcnt));
    benchmark::DoNotOptimize(cache::test(Feature::bmi2));
    benchmark::DoNotOptimize(cache::test(Feature::aes));
    benchmark::DoNotOptimize(check_avx2());
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_quon_test);

[[gnu::noinline]] bool builtin_avx2() { return __builtin_cpu_supports("avx2"); }

void BM_builtin_cpu_supports(benchmark::State& state) {
  __builtin_cpu_init();
  for (auto _ : state) {
    benchmark::DoNotOptimize(__builtin_cpu_supports("avx2"));
    benchmark::DoNotOptimize(__builtin_cpu_supports("sse4.2"));
    benchmark::DoNotOptimize(__builtin_cpu_supports("vaes"));
    benchmark::DoNotOptimize(__builtin_cpu_supports("avx512f"));
    benchmark::DoNotOptimize(__builtin_cpu_supports("popcnt"));
    benchmark::DoNotOptimize(__builtin_cpu_supports("bmi2"));
    benchmark::DoNotOptimize(__builtin_cpu_supports("aes"));
    benchmark::DoNotOptimize(builtin_avx2());
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_builtin_cpu_supports);

}  // namespace

int main(int argc, char** argv) {
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  rep.ratio("__builtin_cpu_supports", "feature test", "BM_quon_test", "BM_builtin_cpu_supports");
  return 0;
}
