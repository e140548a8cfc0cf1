// Random bytes from the kernel against one direct `getrandom` call, in the same run: the
// public random source (blocking mode, the pool long since ready) and a hash seed (the
// mode that never waits), each drawing 16 bytes. After the run, one line per pair:
// "ratio quon/<peer> <case>: <quon time / peer time>".
#include <benchmark/benchmark.h>
#include <sys/random.h>

#include "ratio_reporter.h"
#include "std/hash/random.h"
#include "std/random.h"

namespace {

void BM_quon_fill_16(benchmark::State& state) {
  unsigned char buf[16];
  quon::std::random::DefaultRandomSource src;
  for (auto _ : state) {
    src.fill_bytes(quon::Slice<quon::u8>{buf, sizeof buf});
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_quon_fill_16);

void BM_getrandom_16(benchmark::State& state) {
  unsigned char buf[16];
  for (auto _ : state) {
    if (getrandom(buf, sizeof buf, 0) != 16) state.SkipWithError("getrandom failed");
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_getrandom_16);

void BM_quon_hash_seed(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quon::std::hash::random::RandomState::new_());
}
BENCHMARK(BM_quon_hash_seed);

void BM_getrandom_insecure_16(benchmark::State& state) {
  unsigned char buf[16];
  for (auto _ : state) {
    // GRND_INSECURE (4), which the hash seed asks for; kernels without it refuse it.
    if (getrandom(buf, sizeof buf, 4) != 16) state.SkipWithError("GRND_INSECURE refused");
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_getrandom_insecure_16);

}  // namespace

int main(int argc, char** argv) {
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  rep.ratio("getrandom", "16 random bytes", "BM_quon_fill_16", "BM_getrandom_16");
  rep.ratio("getrandom", "hash seed 16 bytes", "BM_quon_hash_seed", "BM_getrandom_insecure_16");
  return 0;
}
