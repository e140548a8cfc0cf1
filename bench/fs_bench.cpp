// Files and directories beside what a C programmer would otherwise use: listing 100,000
// entries (a `readdir64` loop), one metadata query (one `statx` call), copying 256 MiB
// (`cp --reflink=never`), removing a tree of 10,000 entries (`rm -rf`). The fixtures live
// in a fresh folder under $TMPDIR (or /tmp), made once and removed at the end.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ratio_reporter.h"
#include "std/fs.h"

// Pits four quon::std::fs operations against a C call or command doing the same work. main builds
// the fixtures under root, runs the registered benchmarks, asks the reporter for one ratio per
// pair and then deletes the folder. Both listing and both metadata cases share the folder of empty
// files, the copy cases share one source but write separate targets, and each removal case
// rebuilds its own tree with the clock paused. The fixtures must therefore exist before the run
// starts.
extern char** environ;

namespace {

namespace fs = quon::std::fs;

// Set in main before the run. Benchmarks read it inside their bodies, since the BENCHMARK lines
// register them before main has given it a value.
std::string root;

quon::std::path::Path P(const std::string& s) {
  return quon::std::path::Path(quon::Slice<const quon::u8>{reinterpret_cast<const quon::u8*>(s.data()), s.size()});
}

constexpr int kEntries = 100000;
constexpr size_t kCopyBytes = size_t(256) << 20;
constexpr int kTreeDirs = 100, kTreeFiles = 99;  // 100 folders of 99 files and the folders: 10,000 entries

// Creates empty files relative to the open folder descriptor, so the folder's path is not resolved
// again for each entry.
void make_files(const std::string& dir, int n) {
  mkdir(dir.c_str(), 0755);
  int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < n; ++i) {
    char name[32];
    // Padding to six digits fixes the names: i = 123 gives entry000123, the file both metadata
    // benchmarks query.
    snprintf(name, sizeof name, "entry%06d", i);
    int fd = openat(d, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
  close(d);
}

void make_tree(const std::string& top) {
  mkdir(top.c_str(), 0755);
  for (int i = 0; i < kTreeDirs; ++i) make_files(top + "/d" + std::to_string(i), kTreeFiles);
}

// Returns the command's exit code, or -1 if it could not be started or was ended by a signal. argv
// must end with a null pointer.
int run(const char* const* argv) {
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
  int status = 0;
  // Waiting here puts process start and exit inside the time measured for cp and rm.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_quon_read_dir(benchmark::State& state) {
  std::string dir = root + "/many";
  for (auto _ : state) {
    auto rd = fs::read_dir(P(dir));
    size_t n = 0, bytes = 0;
    while (auto e = rd.value().next()) {
      bytes += e->value().file_name_ref().len();
      ++n;
    }
    benchmark::DoNotOptimize(bytes);
    if (n != kEntries) state.SkipWithError("wrong entry count");
  }
}
BENCHMARK(BM_quon_read_dir)->Unit(benchmark::kMillisecond);

void BM_readdir64(benchmark::State& state) {
  std::string dir = root + "/many";
  for (auto _ : state) {
    DIR* d = opendir(dir.c_str());
    size_t n = 0, bytes = 0;
    while (struct dirent64* e = readdir64(d)) {
      // Skips "." and "..", which readdir64 reports too; counting them would give 100,002 and fail
      // the check below.
      if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
      bytes += strlen(e->d_name);
      ++n;
    }
    closedir(d);
    benchmark::DoNotOptimize(bytes);
    if (n != kEntries) state.SkipWithError("wrong entry count");
  }
}
BENCHMARK(BM_readdir64)->Unit(benchmark::kMillisecond);

void BM_quon_metadata(benchmark::State& state) {
  std::string f = root + "/many/entry000123";
  for (auto _ : state) {
    auto m = fs::metadata(P(f));
    benchmark::DoNotOptimize(m.value().len());
  }
}
BENCHMARK(BM_quon_metadata);

void BM_statx(benchmark::State& state) {
  std::string f = root + "/many/entry000123";
  for (auto _ : state) {
    struct statx sx;
    int r = statx(AT_FDCWD, f.c_str(), 0, 0xfff, &sx);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(sx.stx_size);
  }
}
BENCHMARK(BM_statx);

void BM_quon_copy(benchmark::State& state) {
  std::string src = root + "/big", dst = root + "/big_quon";
  for (auto _ : state) {
    auto n = fs::copy(P(src), P(dst));
    // Compares the byte count as well, so a short copy is not timed as a full one.
    if (n.is_err() || n.value() != kCopyBytes) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCopyBytes));
}
// The fixed count becomes part of the benchmark's name as "/iterations:8", which the ratio call in
// main must repeat.
BENCHMARK(BM_quon_copy)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_cp(benchmark::State& state) {
  std::string src = root + "/big", dst = root + "/big_cp";
  const char* argv[] = {"cp", "--reflink=never", src.c_str(), dst.c_str(), nullptr};
  for (auto _ : state)
    if (run(argv) != 0) state.SkipWithError("cp failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCopyBytes));
}
BENCHMARK(BM_cp)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_quon_remove_dir_all(benchmark::State& state) {
  std::string top = root + "/tree_quon";
  for (auto _ : state) {
    // Each iteration destroys its tree, so a new one is built off the clock.
    state.PauseTiming();
    make_tree(top);
    state.ResumeTiming();
    if (fs::remove_dir_all(P(top)).is_err()) state.SkipWithError("removal failed");
  }
}
BENCHMARK(BM_quon_remove_dir_all)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_rm_rf(benchmark::State& state) {
  std::string top = root + "/tree_rm";
  const char* argv[] = {"rm", "-rf", top.c_str(), nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    make_tree(top);
    state.ResumeTiming();
    if (run(argv) != 0) state.SkipWithError("rm failed");
  }
}
BENCHMARK(BM_rm_rf)->Unit(benchmark::kMillisecond)->Iterations(10);

// Callback for nftw: FTW_DP marks a folder whose contents were already visited, so rmdir finds it
// empty. A nonzero result stops the walk.
int remove_one(const char* p, const struct stat*, int type, struct FTW*) {
  return type == FTW_DP ? rmdir(p) : unlink(p);
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/quon_fs_bench_XXXXXX";
  // mkdtemp replaces the X characters in place, so tmpl holds the real folder name afterwards.
  if (mkdtemp(tmpl.data()) == nullptr) return 1;
  root = tmpl;
  make_files(root + "/many", kEntries);
  {
    int fd = open((root + "/big").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string chunk(1 << 20, 'x');
    // Gives each 4096-byte block its own first byte: offset 8192 gets 2, and the 256 blocks of the
    // chunk get 256 different values.
    for (size_t i = 0; i < chunk.size(); i += 4096) chunk[i] = char(i >> 12);
    for (size_t done = 0; done < kCopyBytes; done += chunk.size())
      if (write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) return 1;
    close(fd);
  }
  quon_bench::RatioReporter rep;
  bool ok = quon_bench::run(&argc, argv, rep);
  rep.ratio("readdir64", "read_dir 100k", "BM_quon_read_dir", "BM_readdir64");
  rep.ratio("statx", "metadata", "BM_quon_metadata", "BM_statx");
  rep.ratio("cp", "copy 256 MiB", "BM_quon_copy/iterations:8", "BM_cp/iterations:8");
  rep.ratio("rm -rf", "remove_dir_all 10k", "BM_quon_remove_dir_all/iterations:10", "BM_rm_rf/iterations:10");
  // FTW_DEPTH visits contents before their folder, as remove_one needs; FTW_PHYS does not follow
  // symbolic links. This runs before ok is examined, so a failed run is cleaned up too.
  nftw(root.c_str(), remove_one, 64, FTW_DEPTH | FTW_PHYS);
  return ok ? 0 : 1;
}
