// The benchmarks' shared reporting: the console report as usual, and afterwards one line
// per comparison, "ratio quon/<peer> <case>: x" (below 1: the library is faster).
//
// The reporter keeps the real time per iteration of every benchmark by its run name
// ("BM_x", "BM_x/8", "BM_x/real_time/threads:4"). With --benchmark_repetitions the median
// of the repetitions stands for the benchmark (the machine may be busy), else the mean.
//
//   quon_bench::RatioReporter rep;
//   if (!quon_bench::run(&argc, argv, rep)) return 1;
//   rep.ratio("malloc", "16/8", "BM_quon_alloc/16/8", "BM_malloc/16/8");
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace quon_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal: in a log the colour codes would run into the ratio lines.
  RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      int rank = -1;
      if (r.run_type == Run::RT_Iteration) rank = 0;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean") rank = 1;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") rank = 2;
      if (rank < 0) continue;
      Entry& e = times_[r.run_name.str()];
      if (rank >= e.rank) e = Entry{rank, r.GetAdjustedRealTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The benchmark's time per iteration, or null when it did not run.
  const double* time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? nullptr : &it->second.ns;
  }

  // Prints "ratio quon/<peer> <label>: x", the time of `ours` over that of `theirs`, when
  // both ran.
  void ratio(const std::string& peer, const std::string& label, const std::string& ours,
             const std::string& theirs) const {
    ratio_line("quon/" + peer + " " + label, ours, theirs);
  }
  // The same with a line of its own naming ("ratio <what>: x"), for comparisons inside
  // the library (Debug against Display of the same text).
  void ratio_line(const std::string& what, const std::string& ours,
                  const std::string& theirs) const {
    const double* a = time(ours);
    const double* b = time(theirs);
    if (a == nullptr || b == nullptr || *b <= 0) return;
    std::printf("ratio %s: %.3f\n", what.c_str(), *a / *b);
  }

 private:
  struct Entry {
    int rank = -1;
    double ns = 0;
  };
  std::map<std::string, Entry> times_;
};

// Initialises the library of benchmarks, refuses unknown flags and runs every registered
// benchmark with `rep`; false on an unknown flag.
inline bool run(int* argc, char** argv, RatioReporter& rep) {
  benchmark::Initialize(argc, argv);
  if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  return true;
}

}  // namespace quon_bench
