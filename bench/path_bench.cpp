// Path component iteration, comparison and the common queries against what a C++
// programmer would otherwise use: the C++ library's filesystem path (its parsing, iteration
// and comparison) and a hand-written split of a string view at '/', in the same run. After
// the run, one line per pair: "ratio quon/<peer> <case>: <quon time / peer time>".
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ratio_reporter.h"
#include "std/path.h"

namespace {

using quon::Slice;
using quon::u8;
using quon::usize;
using quon::std::path::Component;
using quon::std::path::Components;
using quon::std::path::Path;

// A spread of shapes: short and long, rooted and relative, with "." and ".." and repeated
// separators, as programs meet them.
const std::vector<std::string> PATHS = {
    "/usr/local/lib/quon/../share/./doc/file.tar.gz",
    "src/main.quon",
    "./build//out/obj/x86/release/libfoo.so.1.2",
    "/home/user/projects/quon/library/std/path/components.cpp",
    "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p",
    "../../include/",
    "/",
    "/var/log/journal/0123456789abcdef0123456789abcdef/system.journal",
};

Path qp(const std::string& s) { return Path(Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}); }

// The hand-written peer: pieces between separators, skipping empty ones and "." after the
// start, the way the library's components read.
template <class F>
void split_view(std::string_view s, F&& each) {
  usize i = 0;
  if (!s.empty() && s[0] == '/') {
    each(std::string_view("/"));
    i = 1;
  } else if (s == "." || s.starts_with("./")) {
    each(std::string_view("."));
    i = 1;
  }
  while (i < s.size()) {
    usize j = s.find('/', i);
    if (j == std::string_view::npos) j = s.size();
    std::string_view piece = s.substr(i, j - i);
    if (!piece.empty() && piece != ".") each(piece);
    i = j + 1;
  }
}

void BM_quon_iterate(benchmark::State& st) {
  for (auto _ : st)
    for (const std::string& s : PATHS) {
      usize n = 0;
      Components c = qp(s).components();
      while (quon::Option<Component> x = c.next()) n += x->normal.len + 1;
      benchmark::DoNotOptimize(n);
    }
}

void BM_quon_iterate_back(benchmark::State& st) {
  for (auto _ : st)
    for (const std::string& s : PATHS) {
      usize n = 0;
      Components c = qp(s).components();
      while (quon::Option<Component> x = c.next_back()) n += x->normal.len + 1;
      benchmark::DoNotOptimize(n);
    }
}

void BM_split_view_iterate(benchmark::State& st) {
  for (auto _ : st)
    for (const std::string& s : PATHS) {
      usize n = 0;
      split_view(s, [&](std::string_view p) { n += p.size() + 1; });
      benchmark::DoNotOptimize(n);
    }
}

// The filesystem path splits when it is made, so making it is part of iterating a string.
void BM_fs_path_iterate(benchmark::State& st) {
  for (auto _ : st)
    for (const std::string& s : PATHS) {
      usize n = 0;
      std::filesystem::path p(s);
      for (const auto& c : p) n += c.native().size() + 1;
      benchmark::DoNotOptimize(n);
    }
}

// Pairs that share a long run and differ near the end (sorting a directory listing), and
// pairs that are equal only component-wise.
const std::vector<std::pair<std::string, std::string>> PAIRS = {
    {"/home/user/projects/quon/library/std/path.cpp", "/home/user/projects/quon/library/std/path.h"},
    {"/var/log/journal/0123456789abcdef/system.journal", "/var/log/journal/0123456789abcdef/user-1000.journal"},
    {"a/b/c/d/e/f/g/h", "a//b/./c/d/e/f/g/h/"},
    {"src/main.quon", "src/lib.quon"},
};

void BM_quon_compare(benchmark::State& st) {
  for (auto _ : st)
    for (const auto& [a, b] : PAIRS) benchmark::DoNotOptimize(qp(a).cmp(qp(b)));
}

void BM_quon_compare_plain(benchmark::State& st) {
  for (auto _ : st)
    for (const auto& [a, b] : PAIRS)
      benchmark::DoNotOptimize(quon::std::path::compare_components_plain(qp(a).components(), qp(b).components()));
}

void BM_fs_path_compare(benchmark::State& st) {
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> made;
  for (const auto& [a, b] : PAIRS) made.emplace_back(a, b);
  for (auto _ : st)
    for (const auto& [a, b] : made) benchmark::DoNotOptimize(a.compare(b));
}

void BM_quon_queries(benchmark::State& st) {
  for (auto _ : st)
    for (const std::string& s : PATHS) {
      Path p = qp(s);
      benchmark::DoNotOptimize(p.parent());
      benchmark::DoNotOptimize(p.file_name());
      benchmark::DoNotOptimize(p.extension());
    }
}

void BM_fs_path_queries(benchmark::State& st) {
  for (auto _ : st)
    for (const std::string& s : PATHS) {
      std::filesystem::path p(s);
      benchmark::DoNotOptimize(p.parent_path());
      benchmark::DoNotOptimize(p.filename());
      benchmark::DoNotOptimize(p.extension());
    }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("quon_iterate", BM_quon_iterate);
  benchmark::RegisterBenchmark("quon_iterate_back", BM_quon_iterate_back);
  benchmark::RegisterBenchmark("split_view_iterate", BM_split_view_iterate);
  benchmark::RegisterBenchmark("fs_path_iterate", BM_fs_path_iterate);
  benchmark::RegisterBenchmark("quon_compare", BM_quon_compare);
  benchmark::RegisterBenchmark("quon_compare_plain", BM_quon_compare_plain);
  benchmark::RegisterBenchmark("fs_path_compare", BM_fs_path_compare);
  benchmark::RegisterBenchmark("quon_queries", BM_quon_queries);
  benchmark::RegisterBenchmark("fs_path_queries", BM_fs_path_queries);
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  rep.ratio("split_view", "iterate", "quon_iterate", "split_view_iterate");
  rep.ratio("split_view", "iterate backward", "quon_iterate_back", "split_view_iterate");
  rep.ratio("fs_path", "iterate", "quon_iterate", "fs_path_iterate");
  rep.ratio("fs_path", "compare", "quon_compare", "fs_path_compare");
  rep.ratio("fs_path", "parent, file name, extension", "quon_queries", "fs_path_queries");
  rep.ratio_line("quon fast/plain compare", "quon_compare", "quon_compare_plain");
  return 0;
}
