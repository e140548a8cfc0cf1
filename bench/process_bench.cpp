// Starting and reaping `/bin/true` through the library's Command beside a direct
// posix_spawn + waitpid and a fork + execv + waitpid, at a small resident size and with
// 1 GiB of touched memory (where fork has to copy the page tables), and collecting 64 MiB
// from each of a child's stdout and stderr through `output()` beside a C poll loop over
// the same two pipes. The child writer is this program itself ("--write <bytes>"), so the
// same bytes flow in both arms. The program enters the runtime as compiled code does.
// After the runs it prints "ratio quon/<peer> <case>: <quon time / peer time>".
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "quon_main.h"
#include "ratio_reporter.h"
#include "std/process.h"

extern char** environ;

namespace q = quon;

namespace {

constexpr long OUTPUT_BYTES = 64L << 20;

q::std::ffi::os_str::OsStr os(const char* s) {
  return q::std::ffi::os_str::OsStr::from_bytes(q::Slice<const q::u8>{reinterpret_cast<const q::u8*>(s), strlen(s)});
}

// Keeps `mib` MiB mapped and touched while a benchmark runs.
struct Resident {
  explicit Resident(long mib) : size(size_t(mib) << 20) {
    if (size == 0) return;
    p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) p = nullptr;
    else memset(p, 1, size);
  }
  ~Resident() {
    if (p != nullptr) munmap(p, size);
  }
  bool failed() const { return size != 0 && p == nullptr; }
  size_t size;
  void* p = nullptr;
};

void BM_quon_spawn_wait(benchmark::State& state) {
  Resident r(state.range(0));
  if (r.failed()) return state.SkipWithError("mmap");
  for (auto _ : state) {
    q::std::process::Command c(os("/bin/true"));
    auto st = c.status();
    if (st.is_err() || !st.value().success()) state.SkipWithError("spawn");
  }
}

void BM_posix_spawn_wait(benchmark::State& state) {
  Resident r(state.range(0));
  if (r.failed()) return state.SkipWithError("mmap");
  char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) state.SkipWithError("spawn");
    int st;
    waitpid(pid, &st, 0);
  }
}

void BM_fork_exec_wait(benchmark::State& state) {
  Resident r(state.range(0));
  if (r.failed()) return state.SkipWithError("mmap");
  char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      execv("/bin/true", argv);
      _exit(127);
    }
    int st;
    waitpid(pid, &st, 0);
  }
}

std::string self_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return std::string(buf, n < 0 ? 0 : size_t(n));
}

void BM_quon_output(benchmark::State& state) {
  std::string self = self_path(), bytes = std::to_string(OUTPUT_BYTES);
  for (auto _ : state) {
    q::std::process::Command c(os(self.c_str()));
    c.arg(os("--write")).arg(os(bytes.c_str()));
    auto out = c.output();
    if (out.is_err() || out.value().stdout_.len() != size_t(OUTPUT_BYTES) ||
        out.value().stderr_.len() != size_t(OUTPUT_BYTES))
      state.SkipWithError("output");
  }
}

// What a C programmer writes: two pipes, posix_spawn, poll until both ends close, waitpid.
void BM_c_poll_loop(benchmark::State& state) {
  std::string self = self_path(), bytes = std::to_string(OUTPUT_BYTES);
  for (auto _ : state) {
    // Fresh buffers each time, as `output()` hands its buffers to the caller.
    std::vector<char> out, err;
    int po[2], pe[2];
    if (pipe2(po, O_CLOEXEC) != 0 || pipe2(pe, O_CLOEXEC) != 0) return state.SkipWithError("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, po[1], 1);
    posix_spawn_file_actions_adddup2(&fa, pe[1], 2);
    char* argv[] = {self.data(), const_cast<char*>("--write"), bytes.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, environ) != 0) state.SkipWithError("spawn");
    posix_spawn_file_actions_destroy(&fa);
    close(po[1]);
    close(pe[1]);
    pollfd fds[2] = {{po[0], POLLIN, 0}, {pe[0], POLLIN, 0}};
    int open_ends = 2;
    char buf[65536];
    while (open_ends > 0) {
      if (poll(fds, 2, -1) < 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          (i == 0 ? out : err).insert((i == 0 ? out : err).end(), buf, buf + n);
        } else {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open_ends;
        }
      }
    }
    int st;
    waitpid(pid, &st, 0);
    if (out.size() != size_t(OUTPUT_BYTES) || err.size() != size_t(OUTPUT_BYTES)) state.SkipWithError("output");
  }
}

BENCHMARK(BM_quon_spawn_wait)->Arg(0)->Arg(1024)->UseRealTime();
BENCHMARK(BM_posix_spawn_wait)->Arg(0)->Arg(1024)->UseRealTime();
BENCHMARK(BM_fork_exec_wait)->Arg(0)->Arg(1024)->UseRealTime();
BENCHMARK(BM_quon_output)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_c_poll_loop)->UseRealTime()->Unit(benchmark::kMillisecond);

// The child of the output benchmarks: `bytes` bytes to each of fd 1 and 2, in 64 KiB
// pieces, alternating.
int write_both(long bytes) {
  static char buf[65536];
  memset(buf, 'x', sizeof buf);
  for (long done = 0; done < bytes; done += long(sizeof buf)) {
    size_t n = size_t(bytes - done < long(sizeof buf) ? bytes - done : long(sizeof buf));
    for (int fd = 1; fd <= 2; ++fd)
      for (size_t w = 0; w < n;) {
        ssize_t k = write(fd, buf + w, n - w);
        if (k <= 0) return 1;
        w += size_t(k);
      }
  }
  return 0;
}

int argc_ = 0;
char** argv_ = nullptr;

q::i32 program() {
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc_, argv_, rep)) return 1;
  rep.ratio("posix_spawn", "spawn+wait small", "BM_quon_spawn_wait/0/real_time", "BM_posix_spawn_wait/0/real_time");
  rep.ratio("posix_spawn", "spawn+wait 1GiB", "BM_quon_spawn_wait/1024/real_time",
            "BM_posix_spawn_wait/1024/real_time");
  rep.ratio("fork_exec", "spawn+wait small", "BM_quon_spawn_wait/0/real_time", "BM_fork_exec_wait/0/real_time");
  rep.ratio("fork_exec", "spawn+wait 1GiB", "BM_quon_spawn_wait/1024/real_time", "BM_fork_exec_wait/1024/real_time");
  rep.ratio("c_poll_loop", "output 2x64MiB", "BM_quon_output/real_time", "BM_c_poll_loop/real_time");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--write") == 0) return write_both(atol(argv[2]));
  argc_ = argc;
  argv_ = argv;
  return quon::support::quon_main(argc, argv, &program, quon::std::rt::sigpipe::DEFAULT);
}
