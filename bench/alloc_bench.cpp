// The allocator entry points against the C allocator they forward to, and vector growth
// against std::vector. After the run, one ratio line per case (quon time / peer time).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "alloc/alloc.h"
#include "alloc/vec.h"
#include "ratio_reporter.h"

namespace {

// Blocks held at once per iteration, so the allocator sees a realistic free-list shape.
constexpr int BATCH = 64;

// BATCH blocks of (size, align) from `acquire`, then all of them back through `release`.
// The allocator calls are lambdas, so each case compiles to the loop written out by hand.
template <class Acquire, class Release>
void alloc_batch(benchmark::State& state, Acquire acquire, Release release) {
  const size_t size = size_t(state.range(0)), align = size_t(state.range(1));
  void* blocks[BATCH];
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) blocks[i] = acquire(size, align);
    benchmark::DoNotOptimize(blocks);
    for (int i = 0; i < BATCH; ++i) release(blocks[i], size, align);
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void BM_quon_alloc(benchmark::State& state) {
  alloc_batch(
      state, [](size_t size, size_t align) { return __quon_alloc(size, align); },
      [](void* p, size_t size, size_t align) { __quon_dealloc(p, size, align); });
}

void BM_malloc(benchmark::State& state) {
  alloc_batch(
      state, [](size_t size, size_t) { return malloc(size); },
      [](void* p, size_t, size_t) { free(p); });
}

void BM_posix_memalign(benchmark::State& state) {
  alloc_batch(
      state,
      [](size_t size, size_t align) {
        void* p;
        return posix_memalign(&p, align, size) == 0 ? p : nullptr;
      },
      [](void* p, size_t, size_t) { free(p); });
}

// The two vectors behind one spelling, so both cases share the loop below.
using QuonVec = quon::Vec<uint32_t>;
using StdVec = std::vector<uint32_t>;
inline void append(QuonVec& v, uint32_t x) { v.push(x); }
inline void append(StdVec& v, uint32_t x) { v.push_back(x); }
inline const uint32_t* items(const QuonVec& v) { return v.as_ptr(); }
inline const uint32_t* items(const StdVec& v) { return v.data(); }

// A vector grown to n elements one push at a time, then dropped.
template <class V>
void push_n(benchmark::State& state) {
  const uint32_t n = uint32_t(state.range(0));
  for (auto _ : state) {
    V v;
    for (uint32_t i = 0; i < n; ++i) append(v, i);
    benchmark::DoNotOptimize(items(v));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_quon_vec_push(benchmark::State& state) { push_n<QuonVec>(state); }
void BM_std_vector_push(benchmark::State& state) { push_n<StdVec>(state); }

// size, align: small blocks on the plain path, then one on the aligned path.
BENCHMARK(BM_quon_alloc)->Args({16, 8})->Args({24, 4})->Args({100, 8})->Args({64, 64});
BENCHMARK(BM_malloc)->Args({16, 8})->Args({24, 4})->Args({100, 8});
BENCHMARK(BM_posix_memalign)->Args({64, 64});
BENCHMARK(BM_quon_vec_push)->Arg(1000)->Arg(100000);
BENCHMARK(BM_std_vector_push)->Arg(1000)->Arg(100000);


}  // namespace

int main(int argc, char** argv) {
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  rep.ratio("malloc", "16/8", "BM_quon_alloc/16/8", "BM_malloc/16/8");
  rep.ratio("malloc", "24/4", "BM_quon_alloc/24/4", "BM_malloc/24/4");
  rep.ratio("malloc", "100/8", "BM_quon_alloc/100/8", "BM_malloc/100/8");
  rep.ratio("posix_memalign", "64/64", "BM_quon_alloc/64/64", "BM_posix_memalign/64/64");
  rep.ratio("std::vector", "push 1000", "BM_quon_vec_push/1000", "BM_std_vector_push/1000");
  rep.ratio("std::vector", "push 100000", "BM_quon_vec_push/100000",
        "BM_std_vector_push/100000");
  return 0;
}
