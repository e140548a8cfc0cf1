// Printing a 40-byte line through `_print` against `printf` with standard output
// line-buffered (one `write` per line on both sides), once to /dev/null and once to a pipe
// that a second thread drains. Descriptor 1 is pointed at the target only while a benchmark
// runs, so the report itself still reaches the terminal.
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <unistd.h>


#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "ratio_reporter.h"
#include "std/io/stdio.h"

namespace {

using namespace quon;

using quon::core::fmt::format_args::arg;
using quon::core::fmt::format_args::Args;

char g_stdout_buf[1024];
int g_saved_stdout = -1;

void* drain(void* fd) {
  char buf[65536];
  while (read(int(reinterpret_cast<long>(fd)), buf, sizeof buf) > 0) {
  }
  return nullptr;
}

// Descriptor 1 on /dev/null or on a drained pipe for the benchmark's lifetime.
class Target {
 public:
  explicit Target(bool pipe_) {
    if (pipe_) {
      int p[2];
      if (pipe(p) != 0) abort();
      pthread_create(&drainer_, nullptr, drain, reinterpret_cast<void*>(long(p[0])));
      read_end_ = p[0];
      fd_ = p[1];
    } else {
      fd_ = open("/dev/null", O_WRONLY);
    }
    fflush(stdout);
    dup2(fd_, 1);
  }
  ~Target() {
    fflush(stdout);
    dup2(g_saved_stdout, 1);
    close(fd_);
    if (read_end_ >= 0) {
      pthread_join(drainer_, nullptr);
      close(read_end_);
    }
  }

 private:
  int fd_ = -1;
  int read_end_ = -1;
  pthread_t drainer_{};
};

// 39 characters and the newline.
constexpr quon::Str TEXT = "the quick brown fox jumps over the dog "_s;
static_assert(TEXT.len == 39);

void BM_quon_print(benchmark::State& state, bool to_pipe) {
  Target t(to_pipe);
  quon::usize n = 0;
  for (auto _ : state) {
    Args<"{}\n"> m{arg(&TEXT, quon::core::fmt::display_str)};
    quon::std::io::stdio::_print(m.get());
    ++n;
  }
  benchmark::DoNotOptimize(n);
}

void BM_printf(benchmark::State& state, bool to_pipe) {
  Target t(to_pipe);
  for (auto _ : state) printf("%.*s\n", int(TEXT.len), TEXT.ptr);
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, g_stdout_buf, _IOLBF, sizeof g_stdout_buf);
  g_saved_stdout = dup(1);
  benchmark::RegisterBenchmark("quon_print_devnull", BM_quon_print, false);
  benchmark::RegisterBenchmark("printf_devnull", BM_printf, false);
  benchmark::RegisterBenchmark("quon_print_pipe", BM_quon_print, true);
  benchmark::RegisterBenchmark("printf_pipe", BM_printf, true);
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  rep.ratio("printf", "line to /dev/null", "quon_print_devnull", "printf_devnull");
  rep.ratio("printf", "line to a pipe", "quon_print_pipe", "printf_pipe");
  return 0;
}
