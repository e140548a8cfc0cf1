// The cost of one caught panic: a literal-message panic and a formatted one, each raised and
// taken back by std::panic::catch_unwind with a silent hook installed, beside a C++ throw
// of an exception object caught by catch (...). After the runs it prints
// "ratio quon/c++ <case>: <quon time / c++ time>".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "std/panic.h"
#include "std/panicking.h"

namespace qs = quon::std;
using quon::operator""_s;

namespace {

std::map<std::string, double> g_ns;

[[noreturn, gnu::noinline]] void quon_literal() {
  quon::core::panicking::panic("failed"_s, QUON_HERE);
}

[[noreturn, gnu::noinline]] void quon_formatted(quon::u32 code) {
  namespace fa = quon::core::fmt::format_args;
  fa::Args<"code {} failed"> a{fa::arg(&code, quon::core::fmt::num::display_u32)};
  quon::core::panicking::panic_fmt(a.get(), QUON_HERE);
}

[[noreturn, gnu::noinline]] void cxx_throw(int code) {
  throw std::runtime_error("code " + std::to_string(code) + " failed");
}

void BM_quon_literal(benchmark::State& state) {
  for (auto _ : state) {
    auto r = qs::panic::catch_unwind([] { quon_literal(); });
    benchmark::DoNotOptimize(r.is_err());
  }
}
void BM_quon_formatted(benchmark::State& state) {
  for (auto _ : state) {
    auto r = qs::panic::catch_unwind([] { quon_formatted(42); });
    benchmark::DoNotOptimize(r.is_err());
  }
}
void BM_cxx_throw_catch(benchmark::State& state) {
  for (auto _ : state) {
    bool caught = false;
    try {
      cxx_throw(42);
    } catch (...) {
      caught = true;
    }
    benchmark::DoNotOptimize(caught);
  }
}

BENCHMARK(BM_quon_literal);
BENCHMARK(BM_quon_formatted);
BENCHMARK(BM_cxx_throw_catch);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal: in a log the colour codes would run into the ratio lines.
  RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) g_ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  qs::panicking::set_hook(qs::panicking::make_hook([](const qs::panic::PanicHookInfo*) {}));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double cxx = g_ns["BM_cxx_throw_catch"];
  if (cxx > 0) {
    std::printf("ratio quon/c++ literal: %.2f\n", g_ns["BM_quon_literal"] / cxx);
    std::printf("ratio quon/c++ formatted: %.2f\n", g_ns["BM_quon_formatted"] / cxx);
  }
  benchmark::Shutdown();
  return 0;
}
