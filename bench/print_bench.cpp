// The one-line forms against the two-step form they stand for and against the C/C++ peers:
// `println<"...">(values)` beside `Args<"..."> m{arg(&v, fn)...}; _print(m.get());` and
// `printf`, each printing a line of three numbers to /dev/null (standard output
// line-buffered on both sides); and `format<"...">(values)` beside `format_inner` on the
// hand-built record and `fmt::format`.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <fmt/format.h>

#include "alloc/fmt/format.h"
#include "core/fmt/float.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "ratio_reporter.h"
#include "std/io/print.h"
#include "std/io/stdio.h"

namespace {

using namespace quon;
using quon::core::fmt::format_args::arg;
using quon::core::fmt::format_args::Args;
namespace num = quon::core::fmt::num;
namespace fl = quon::core::fmt::float_;

char g_stdout_buf[1024];
// A duplicate of the original descriptor 1, made in main before any DevNull exists; the destructor
// restores from it.
int g_saved_stdout = -1;

// Descriptor 1 on /dev/null for the benchmark's lifetime.
class DevNull {
 public:
  // The flush comes before dup2 so that text already buffered still reaches the real output and
  // not /dev/null.
  DevNull() : fd_(open("/dev/null", O_WRONLY)) {
    fflush(stdout);
    dup2(fd_, 1);
  }
  // Here the flush sends leftover benchmark lines to /dev/null before descriptor 1 is restored; in
  // the other order they would appear among the results.
  ~DevNull() {
    fflush(stdout);
    dup2(g_saved_stdout, 1);
    close(fd_);
  }

 private:
  int fd_;
};

void BM_println(benchmark::State& state) {
  DevNull t;
  u32 n = 0;
  for (auto _ : state) {
    // For n = 3 the line is "item 3 at 0x30: 1.5". n is unsigned, so n * 16 wraps on overflow with
    // defined behaviour.
    println<"item {} at {:#x}: {:?}">(n, n * 16, 0.5 * n);
    ++n;
  }
}

void BM_two_step_print(benchmark::State& state) {
  DevNull t;
  u32 n = 0;
  for (auto _ : state) {
    // The record takes addresses, so the computed values need named variables that live until
    // _print returns. The newline that println adds is written out in the format string here.
    u32 at = n * 16;
    double v = 0.5 * n;
    Args<"item {} at {:#x}: {:?}\n"> m{arg(&n, num::display_u32), arg(&at, num::lower_hex_u32),
                                       arg(&v, fl::debug_f64)};
    quon::std::io::stdio::_print(m.get());
    ++n;
  }
}

void BM_printf(benchmark::State& state) {
  DevNull t;
  unsigned n = 0;
  for (auto _ : state) {
    // 0.5 * n is a multiple of one half, so a single decimal shows it exactly.
    printf("item %u at %#x: %.1f\n", n, n * 16, 0.5 * n);
    ++n;
  }
}

void BM_format(benchmark::State& state) {
  u32 n = 0;
  for (auto _ : state) {
    String s = format<"item {} at {:#x}: {:?}">(n, n * 16, 0.5 * n);
    // Passing the pointer on keeps the compiler from discarding a string that nothing else reads.
    // The string is destroyed within the iteration, so its release is timed too.
    benchmark::DoNotOptimize(s.as_str().ptr);
    ++n;
  }
}

void BM_two_step_format(benchmark::State& state) {
  u32 n = 0;
  for (auto _ : state) {
    u32 at = n * 16;
    double v = 0.5 * n;
    Args<"item {} at {:#x}: {:?}"> m{arg(&n, num::display_u32), arg(&at, num::lower_hex_u32),
                                     arg(&v, fl::debug_f64)};
    String s = quon::alloc::fmt::format::format_inner(m.get());
    benchmark::DoNotOptimize(s.as_str().ptr);
    ++n;
  }
}

void BM_fmt_format(benchmark::State& state) {
  unsigned n = 0;
  for (auto _ : state) {
    ::std::string s = fmt::format("item {} at {:#x}: {:.1f}", n, n * 16, 0.5 * n);
    benchmark::DoNotOptimize(s.data());
    ++n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // setvbuf has to come before any other use of stdout. Without it, C stdio would fully buffer
  // output that does not go to a terminal, and printf would make far fewer writes. The buffer is
  // global because stdout uses it until the program exits.
  setvbuf(stdout, g_stdout_buf, _IOLBF, sizeof g_stdout_buf);
  g_saved_stdout = dup(1);
  benchmark::RegisterBenchmark("quon_println", BM_println);
  benchmark::RegisterBenchmark("quon_two_step_print", BM_two_step_print);
  benchmark::RegisterBenchmark("printf", BM_printf);
  benchmark::RegisterBenchmark("quon_format", BM_format);
  benchmark::RegisterBenchmark("quon_two_step_format", BM_two_step_format);
  benchmark::RegisterBenchmark("fmt_format", BM_fmt_format);
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  // The last two arguments must match the registered names above; the first name is the one being
  // measured and the second is its peer.
  rep.ratio("two_step", "println", "quon_println", "quon_two_step_print");
  rep.ratio("printf", "println", "quon_println", "printf");
  rep.ratio("two_step", "format", "quon_format", "quon_two_step_format");
  rep.ratio("fmt", "format", "quon_format", "fmt_format");
  return 0;
}
