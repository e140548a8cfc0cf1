// Spawning and joining an empty thread at the default stack size, through the library and
// through pthread_create + pthread_join, in the same run. The program enters the runtime as
// compiled code does, so the library's threads get what they get in a real program: the
// stack-overflow set-up (alternate signal stack with its guard page, the thread record), the
// handle, the name and the result packet. The pthread peer uses the same stack size.
// After the runs it prints "ratio quon/pthread spawn+join: <quon time / peer time>".
#include <benchmark/benchmark.h>
#include <pthread.h>

#include "quon_main.h"
#include "ratio_reporter.h"
#include "std/thread.h"

namespace thr = quon::std::thread;

namespace {

void BM_quon_spawn_join(benchmark::State& state) {
  for (auto _ : state) {
    auto h = thr::spawn([] {});
    benchmark::DoNotOptimize(static_cast<thr::JoinHandle<quon::Unit>&&>(h).join().is_ok());
  }
}

void* empty(void*) { return nullptr; }

void BM_pthread_create_join(benchmark::State& state) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, thr::min_stack());
  for (auto _ : state) {
    pthread_t t;
    if (pthread_create(&t, &attr, empty, nullptr) != 0) state.SkipWithError("pthread_create");
    pthread_join(t, nullptr);
  }
  pthread_attr_destroy(&attr);
}

BENCHMARK(BM_quon_spawn_join)->UseRealTime();
BENCHMARK(BM_pthread_create_join)->UseRealTime();

int argc_ = 0;
char** argv_ = nullptr;

quon::i32 program() {
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc_, argv_, rep)) return 1;
  rep.ratio("pthread", "spawn+join", "BM_quon_spawn_join/real_time", "BM_pthread_create_join/real_time");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  argc_ = argc;
  argv_ = argv;
  return quon::support::quon_main(argc, argv, &program, quon::std::rt::sigpipe::DEFAULT);
}
