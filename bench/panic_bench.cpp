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
#include "ratio_reporter.h"

namespace qs = quon::std;
using quon::operator""_s;

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  qs::panicking::set_hook(qs::panicking::make_hook([](const qs::panic::PanicHookInfo*) {}));
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  rep.ratio("c++", "literal", "BM_quon_literal", "BM_cxx_throw_catch");
  rep.ratio("c++", "formatted", "BM_quon_formatted", "BM_cxx_throw_catch");
  return 0;
}
