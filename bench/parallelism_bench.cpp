// `available_parallelism` beside what a C programmer would write for the same answer: read
// /proc/self/cgroup, walk the group's limit files (version 1 or 2, as this machine has
// them; the mount table when version 1 is mounted elsewhere) with stack buffers and
// open/read/close, then `sched_getaffinity`. Both read the same files and must agree on
// the result before anything is timed. After the run: "ratio quon/c available_parallelism:
// x" (below 1 is faster than the peer).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ratio_reporter.h"
#include "std/thread/available_parallelism.h"

namespace {

// The whole file into buf (NUL-terminated); its length, or -1.
long read_file(const char* path, char* buf, size_t cap) {
  // Reads until end of file or until cap - 1 bytes are in, which leaves room for the NUL. A longer
  // file is cut off without an error, so callers size buf for what they expect.
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  size_t n = 0;
  for (;;) {
    ssize_t r = read(fd, buf + n, cap - 1 - n);
    if (r < 0) {
      close(fd);
      return -1;
    }
    // Stopping at exactly cap - 1 also avoids a further read with a size of zero.
    if (r == 0 || n + size_t(r) == cap - 1) {
      n += size_t(r);
      break;
    }
    n += size_t(r);
  }
  close(fd);
  buf[n] = 0;
  return long(n);
}

// Matches whole items of a comma-separated list, not substrings. With "cpuacct,cpu" and "cpu", the
// first piece has length 7 and is passed over; the second starts at 8, has length 3 and matches.
// The list needs no NUL at len, so a slice of a longer line works.
bool has_item(const char* list, size_t len, const char* item) {
  size_t il = strlen(item);
  for (const char* s = list; s <= list + len;) {
    const char* e = static_cast<const char*>(memchr(s, ',', size_t(list + len - s)));
    if (e == nullptr) e = list + len;
    if (size_t(e - s) == il && memcmp(s, item, il) == 0) return true;
    s = e + 1;
  }
  return false;
}

bool exists(const char* p) {
  struct stat st;
  return stat(p, &st) == 0;
}

// Drops the last component; false at the root.
bool up(char* p) {
  char* s = strrchr(p, '/');
  if (s == nullptr || s == p) return false;
  *s = 0;
  return true;
}

// Returns the smallest quota/period of the group and its ancestors, since a limit on a parent
// binds its children too. It shortens dir in place and stops once dir is shorter than the mount
// point. ~0ul means that no limit was found.
unsigned long walk_v1(char* dir, size_t mount_len) {
  unsigned long q = ~0ul;
  char file[8704], buf[64];
  do {
    snprintf(file, sizeof file, "%s/cpu.cfs_quota_us", dir);
    long a = read_file(file, buf, sizeof buf);
    char* end;
    unsigned long limit = a > 0 ? strtoul(buf, &end, 10) : 0;
    // A quota of -1 means unlimited. strtoul would accept the minus sign and wrap it to a huge
    // number, so the sign is checked in the text. end is set only when a > 0, which is tested
    // first.
    bool ok = a > 0 && buf[0] != '-' && (*end == '\n' || *end == 0);
    snprintf(file, sizeof file, "%s/cpu.cfs_period_us", dir);
    long b = read_file(file, buf, sizeof buf);
    unsigned long period = b > 0 ? strtoul(buf, &end, 10) : 0;
    ok = ok && b > 0 && (*end == '\n' || *end == 0);
    // Whole CPUs, rounded down: 150000 / 100000 gives 1 and 50000 / 100000 gives 0, which
    // c_parallelism raises to 1.
    if (ok && period > 0 && limit / period < q) q = limit / period;
  } while (up(dir) && strlen(dir) >= mount_len);
  return q;
}

// Finds the process's group in lines of the form id:controllers:path, then looks for its limits.
// ~0ul stands for no limit, so the caller can take a plain minimum.
unsigned long c_quota() {
  char text[8192];
  if (read_file("/proc/self/cgroup", text, sizeof text) < 0) return ~0ul;
  int version = 0;
  char group[4096] = "";
  for (char* line = text; *line != 0;) {
    char* nl = strchr(line, '\n');
    if (nl != nullptr) *nl = 0;
    char* c1 = strchr(line, ':');
    char* c2 = c1 != nullptr ? strchr(c1 + 1, ':') : nullptr;
    if (c2 != nullptr) {
      // A version 2 line has an empty controller list, as in "0::/a", so its colons are adjacent.
      // It counts only while nothing else was found, whereas a version 1 line listing cpu replaces
      // it whatever the order.
      bool v2 = c2 == c1 + 1;
      if ((v2 && version == 0) || (!v2 && has_item(c1 + 1, size_t(c2 - c1 - 1), "cpu"))) {
        version = v2 ? 2 : 1;
        // Stores the path without its leading slash, so the root group becomes an empty string.
        snprintf(group, sizeof group, "%s", c2[1] != 0 ? c2 + 2 : c2 + 1);
      }
    }
    if (nl == nullptr) break;
    line = nl + 1;
  }
  char dir[8704], file[8704], buf[128];
  if (version == 2) {
    snprintf(dir, sizeof dir, "/sys/fs/cgroup/%s", group);
    snprintf(file, sizeof file, "%s/cgroup.controllers", dir);
    if (!exists(file)) return ~0ul;
    // The root group leaves a trailing slash; without removing it, the first call to up would only
    // strip the slash and visit the same directory twice.
    if (dir[strlen(dir) - 1] == '/') dir[strlen(dir) - 1] = 0;
    unsigned long q = ~0ul;
    do {
      snprintf(file, sizeof file, "%s/cpu.max", dir);
      if (read_file(file, buf, sizeof buf) > 0) {
        unsigned long limit, period;
        // An unlimited group reads "max 100000"; the first %lu fails on it, so the group sets no
        // limit.
        if (sscanf(buf, "%lu %lu", &limit, &period) == 2 && period > 0 && limit / period < q) q = limit / period;
      }
    } while (up(dir) && strlen(dir) >= strlen("/sys/fs/cgroup"));
    return q;
  }
  if (version == 1) {
    for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
      snprintf(dir, sizeof dir, "%s/%s", mount, group);
      if (!exists(dir)) continue;
      if (dir[strlen(dir) - 1] == '/') dir[strlen(dir) - 1] = 0;
      return walk_v1(dir, strlen(mount));
    }
    FILE* f = fopen("/proc/self/mountinfo", "re");
    if (f == nullptr) return ~0ul;
    char line[4096], root[4096], mount[4096];
    while (fgets(line, sizeof line, f) != nullptr) {
      char* dash = strstr(line, " - ");
      // The starred fields are skipped and not counted, so 2 means that both root and mount point
      // were read. The file system type and options follow the " - " separator, because the number
      // of fields before it varies.
      if (dash == nullptr || sscanf(line, "%*s %*s %*s %4095s %4095s", root, mount) != 2) continue;
      char type[64], source[256], opts[1024];
      if (sscanf(dash + 3, "%63s %255s %1023s", type, source, opts) != 3) continue;
      if (strcmp(type, "cgroup") != 0 || !has_item(opts, strlen(opts), "cpu")) continue;
      // The mount may expose only a subtree, so its root is cut from the group path. For root
      // "/jobs/a" and group "jobs/a/x", rl is 6 and "/x" remains below the mount point.
      size_t rl = strlen(root + 1);
      if (strncmp(group, root + 1, rl) != 0) continue;
      fclose(f);
      snprintf(dir, sizeof dir, "%s/%s", mount, group + rl);
      if (!exists(dir)) return ~0ul;
      return walk_v1(dir, strlen(mount));
    }
    fclose(f);
  }
  return ~0ul;
}

unsigned long c_parallelism() {
  unsigned long q = c_quota();
  if (q == 0) q = 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call fails if the kernel's CPU mask is larger than cpu_set_t; the count of online
  // processors is used then.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    unsigned long n = unsigned(CPU_COUNT(&set));
    if (n != 0) return n < q ? n : q;
  }
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 && unsigned(n) < q ? unsigned(n) : q;
}

void BM_quon_available_parallelism(benchmark::State& state) {
  for (auto _ : state) {
    auto r = quon::std::thread::available_parallelism();
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_quon_available_parallelism);

void BM_c_available_parallelism(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(c_parallelism());
}
BENCHMARK(BM_c_available_parallelism);

}  // namespace

int main(int argc, char** argv) {
  auto ours = quon::std::thread::available_parallelism();
  unsigned long theirs = c_parallelism();
  // is_ok is tested before value is read. A mismatch ends the program with status 1, because times
  // for different answers would not be comparable.
  if (!ours.is_ok() || ours.value() != theirs) {
    fprintf(stderr, "the peer found another answer (%lu); nothing to compare\n", theirs);
    return 1;
  }
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  rep.ratio("c", "available_parallelism", "BM_quon_available_parallelism", "BM_c_available_parallelism");
  return 0;
}
