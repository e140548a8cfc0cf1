// Symbolisation: resolving one address in a large library (this library itself, built
// with its debugging information), cold (mapping the file and building its context, then
// the lookup) against the binutils resolver run as a whole process, and warm (a lookup in
// a mapping already built); and inflate throughput against zlib on the library's own
// debugging information, compressed here with zlib.
//
// The benchmark links the layer objects, not the shared object: symbolisation is called
// by the backtrace printer inside the library and is not exported.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "std/backtrace_qn/symbolize/cache.h"
#include "std/backtrace_qn/symbolize/elf.h"
#include "std/backtrace_qn/symbolize/inflate.h"
#include "std/backtrace_qn/symbolize/mmap.h"

extern char** environ;

namespace {

using namespace quon;
namespace sym = quon::std::backtrace_qn::symbolize;

const char* LIBRARY = QUON_BENCH_LIBRARY;

Slice<const u8> bytes(const ::std::string& s) { return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}; }

// A function address in the middle of the library's symbol table.
u32 middle_function() {
  static u32 cached = 0;
  if (cached) return cached;
  auto m = sym::mmap::Mmap::open(bytes(LIBRARY));
  auto o = sym::elf::Object::parse(m->bytes());
  auto syms = o->symbols();
  for (usize i = syms.len / 2; i < syms.len; ++i)
    if (syms[i].size > 32) return cached = u32(syms[i].address + 8);
  return 0;
}

usize count_frames(sym::cache::Mapping* m, u32 a) {
  usize n = 0;
  sym::cache::symbols_in(*m, a, 0, reinterpret_cast<void*>(usize(a)),
                         [](void* ctx, const sym::Symbol&) { ++*static_cast<usize*>(ctx); }, &n);
  return n;
}

void BM_quon_resolve_cold(benchmark::State& state) {
  u32 a = middle_function();
  for (auto _ : state) {
    sym::cache::Mapping* m = sym::cache::create_mapping_for(bytes(LIBRARY));
    benchmark::DoNotOptimize(count_frames(m, a));
    sym::cache::drop_mapping(m);
  }
}
BENCHMARK(BM_quon_resolve_cold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_addr2line_process(benchmark::State& state) {
  char addr[16];
  ::snprintf(addr, sizeof addr, "0x%x", middle_function());
  const char* argv[] = {"addr2line", "-i", "-f", "-e", LIBRARY, addr, nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawnp(&pid, "addr2line", &fa, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("addr2line cannot be run");
      break;
    }
    int status;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&fa);
}
BENCHMARK(BM_addr2line_process)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_quon_resolve_warm(benchmark::State& state) {
  u32 a = middle_function();
  sym::cache::Mapping* m = sym::cache::create_mapping_for(bytes(LIBRARY));
  if (m == nullptr || count_frames(m, a) == 0) state.SkipWithError("the address has no symbol");
  for (auto _ : state) benchmark::DoNotOptimize(count_frames(m, a));
  sym::cache::drop_mapping(m);
}
BENCHMARK(BM_quon_resolve_warm)->Unit(benchmark::kMicrosecond);

// The library's .debug_info, and its zlib compression.
struct Corpus {
  ::std::vector<u8> plain, packed;
};
const Corpus& corpus() {
  static Corpus c;
  if (!c.plain.empty()) return c;
  auto m = sym::mmap::Mmap::open(bytes(LIBRARY));
  auto o = sym::elf::Object::parse(m->bytes());
  sym::stash::Stash stash;
  for (const char* n : {".debug_info", ".debug_line", ".debug_str"}) {
    auto s = o->section(stash, Str::from_cstr(n));
    if (s.is_some()) c.plain.insert(c.plain.end(), s->ptr, s->ptr + s->len);
  }
  uLongf len = compressBound(uLong(c.plain.size()));
  c.packed.resize(len);
  compress2(c.packed.data(), &len, c.plain.data(), uLong(c.plain.size()), 6);
  c.packed.resize(len);
  return c;
}

void BM_quon_inflate(benchmark::State& state) {
  const Corpus& c = corpus();
  ::std::vector<u8> out(c.plain.size());
  for (auto _ : state) {
    bool ok = sym::inflate::decompress_zlib(Slice<const u8>{c.packed.data(), c.packed.size()},
                                            Slice<u8>{out.data(), out.size()});
    if (!ok) state.SkipWithError("inflate failed");
  }
  state.SetBytesProcessed(i64(state.iterations()) * i64(c.plain.size()));
}
BENCHMARK(BM_quon_inflate)->Unit(benchmark::kMillisecond);

void BM_zlib_inflate(benchmark::State& state) {
  const Corpus& c = corpus();
  ::std::vector<u8> out(c.plain.size());
  for (auto _ : state) {
    uLongf len = uLongf(out.size());
    if (uncompress(out.data(), &len, c.packed.data(), uLong(c.packed.size())) != Z_OK) state.SkipWithError("zlib failed");
  }
  state.SetBytesProcessed(i64(state.iterations()) * i64(c.plain.size()));
}
BENCHMARK(BM_zlib_inflate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  rep.ratio("addr2line", "resolve cold (process)", "BM_quon_resolve_cold/real_time", "BM_addr2line_process/real_time");
  rep.ratio("zlib", "inflate", "BM_quon_inflate", "BM_zlib_inflate");
  return 0;
}
