// The slice sorts against what a C++ programmer would call: the stable sort against
// std::stable_sort, the unstable one against std::sort, on 32-bit unsigned keys. Inputs of
// 10^3, 10^6 and 10^7 elements, random and patterned (sorted, reversed, few distinct
// values). Each iteration copies an input into the working buffer and sorts it; the copy
// is the same for both sides. After the run, one ratio line per case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "alloc/slice.h"
#include "ratio_reporter.h"

namespace {

enum Pattern { RANDOM, SORTED, REVERSED, FEW_DISTINCT };
const char* const PATTERN_NAMES[] = {"random", "sorted", "reversed", "few_distinct"};

std::vector<uint32_t> make_input(Pattern p, size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    switch (p) {
      case RANDOM: v[i] = rng(); break;
      case SORTED: v[i] = uint32_t(i); break;
      case REVERSED: v[i] = uint32_t(n - i); break;
      case FEW_DISTINCT: v[i] = rng() % 16; break;
    }
  }
  return v;
}

// Short inputs come from a pool of different ones, about 2^22 elements in all: sorting the
// same short input again and again lets the branch predictor learn its outcomes, which
// would flatter code that branches on comparisons.
template <class Sort>
void sort_case(benchmark::State& state, Sort sort) {
  const Pattern p = Pattern(state.range(0));
  const size_t n = size_t(state.range(1));
  const size_t pool = std::max<size_t>(1, std::min<size_t>(1024, (size_t(1) << 22) / n));
  std::vector<std::vector<uint32_t>> inputs;
  for (size_t i = 0; i < pool; ++i) inputs.push_back(make_input(p, n, uint32_t(42 + i)));
  std::vector<uint32_t> work(n);
  size_t next = 0;
  for (auto _ : state) {
    std::memcpy(work.data(), inputs[next].data(), n * sizeof(uint32_t));
    if (++next == pool) next = 0;
    sort(work.data(), n);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  if (!std::is_sorted(work.begin(), work.end())) state.SkipWithError("not sorted");
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}

auto less = [](uint32_t a, uint32_t b) { return a < b; };

void BM_quon_stable(benchmark::State& state) {
  sort_case(state, [](uint32_t* p, size_t n) {
    quon::alloc::slice::sort_by(quon::Slice<uint32_t>{p, n}, less);
  });
}
void BM_std_stable_sort(benchmark::State& state) {
  sort_case(state, [](uint32_t* p, size_t n) { std::stable_sort(p, p + n, less); });
}
void BM_quon_unstable(benchmark::State& state) {
  sort_case(state, [](uint32_t* p, size_t n) {
    quon::alloc::slice::sort_unstable_by(quon::Slice<uint32_t>{p, n}, less);
  });
}
void BM_std_sort(benchmark::State& state) {
  sort_case(state, [](uint32_t* p, size_t n) { std::sort(p, p + n, less); });
}

const int64_t SIZES[] = {1000, 1000000, 10000000};

void cases(benchmark::internal::Benchmark* b) {
  for (int64_t n : SIZES) {
    for (int p = RANDOM; p <= FEW_DISTINCT; ++p) b->Args({p, n});
  }
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_quon_stable)->Apply(cases);
BENCHMARK(BM_std_stable_sort)->Apply(cases);
BENCHMARK(BM_quon_unstable)->Apply(cases);
BENCHMARK(BM_std_sort)->Apply(cases);

}  // namespace

int main(int argc, char** argv) {
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  for (int64_t n : SIZES) {
    for (int p = RANDOM; p <= FEW_DISTINCT; ++p) {
      const std::string args = "/" + std::to_string(p) + "/" + std::to_string(n);
      const std::string label = std::string(PATTERN_NAMES[p]) + " " + std::to_string(n);
      rep.ratio("std::stable_sort", "stable " + label, "BM_quon_stable" + args,
                "BM_std_stable_sort" + args);
      rep.ratio("std::sort", "unstable " + label, "BM_quon_unstable" + args,
                "BM_std_sort" + args);
    }
  }
  return 0;
}
