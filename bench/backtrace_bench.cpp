// A panic's full backtrace, cold: a new process that recurses 30 frames deep, panics with
// "QUON_BACKTRACE=full" (the report resolves every frame, with file, line and inlined
// levels, from the debugging information) and catches the panic, beside the same process
// printing its stack with the C library's `backtrace` and `backtrace_symbols_fd` (symbol
// names and offsets only), the pick of a C programmer. Whole processes, spawned by this
// binary re-running itself; standard error goes to /dev/null. After the runs it prints
// "ratio quon/glibc full_backtrace_30_frames_cold: x".
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/panicking.h"
#include "ratio_reporter.h"
#include "std/panic.h"

extern char** environ;

namespace {

using quon::operator""_s;

constexpr int DEPTH = 30;

[[gnu::noipa]] void quon_recurse(int n) {
  if (n == 0) quon::core::panicking::panic("deep"_s, QUON_HERE);
  quon_recurse(n - 1);
  asm volatile("" ::: "memory");
}

[[gnu::noipa]] void glibc_recurse(int n) {
  if (n == 0) {
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, 2);
    return;
  }
  glibc_recurse(n - 1);
  asm volatile("" ::: "memory");
}

int child(const char* mode) {
  if (strcmp(mode, "quon") == 0) {
    auto r = quon::std::panic::catch_unwind([] { quon_recurse(DEPTH); });
    return r.is_err() ? 0 : 1;
  }
  glibc_recurse(DEPTH);
  return 0;
}

char self[4096];

void run_child(benchmark::State& state, const char* mode) {
  char* argv[] = {self, const_cast<char*>("--child"), const_cast<char*>(mode), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("spawn failed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("child failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

void BM_quon_full_backtrace(benchmark::State& state) { run_child(state, "quon"); }
void BM_glibc_backtrace_symbols(benchmark::State& state) { run_child(state, "glibc"); }

BENCHMARK(BM_quon_full_backtrace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_glibc_backtrace_symbols)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--child") == 0) return child(argv[2]);
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  setenv("QUON_BACKTRACE", "full", 1);
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  rep.ratio("glibc", "full_backtrace_30_frames_cold", "BM_quon_full_backtrace/real_time",
            "BM_glibc_backtrace_symbols/real_time");
  return 0;
}
