// Times whole processes: runs two programs alternately (a pair per round, the order
// swapped every round so neither always runs on a warmer cache), each from spawn to
// reaped exit, and prints the median wall time of each, the median count of minor page
// faults of each (the mappings the loader and start-up touch), and their time ratio under
// LABEL (default "quon/c startup"), always as the last line. Output of the programs goes to
// /dev/null.
//
//   runner ROUNDS PROGRAM PEER [LABEL]
//   median PROGRAM: 412 us, PEER: 355 us
//   minor faults PROGRAM: 72, PEER: 46
//   ratio quon/c startup: 1.16
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// One run of `path` in nanoseconds, its minor faults in `faults`; exits the runner when
// the program fails.
static long long run_once(const char* path, posix_spawn_file_actions_t* io, long long* faults) {
  char* argv[] = {(char*)path, NULL};
  pid_t pid;
  long long start = now_ns();
  if (posix_spawn(&pid, path, io, NULL, argv, environ) != 0) {
    perror(path);
    exit(2);
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s did not exit with status 0\n", path);
    exit(2);
  }
  long long elapsed = now_ns() - start;
  *faults = usage.ru_minflt;
  return elapsed;
}

static int by_value(const void* a, const void* b) {
  long long x = *(const long long*)a, y = *(const long long*)b;
  return (x > y) - (x < y);
}

static double median(long long* v, int n) {
  qsort(v, (size_t)n, sizeof *v, by_value);
  return n % 2 ? (double)v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    fprintf(stderr, "usage: %s ROUNDS PROGRAM PEER [LABEL]\n", argv[0]);
    return 2;
  }
  const char* label = argc == 5 ? argv[4] : "quon/c startup";
  int rounds = atoi(argv[1]);
  if (rounds < 1) rounds = 1;
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  long long* a = malloc(sizeof(long long) * (size_t)rounds);
  long long* b = malloc(sizeof(long long) * (size_t)rounds);
  long long* fa = malloc(sizeof(long long) * (size_t)rounds);
  long long* fb = malloc(sizeof(long long) * (size_t)rounds);
  long long ignored;
  // Warm the page cache and the loader's caches before anything is counted.
  for (int i = 0; i < 5; ++i) {
    run_once(argv[2], &io, &ignored);
    run_once(argv[3], &io, &ignored);
  }
  for (int i = 0; i < rounds; ++i) {
    if (i % 2 == 0) {
      a[i] = run_once(argv[2], &io, &fa[i]);
      b[i] = run_once(argv[3], &io, &fb[i]);
    } else {
      b[i] = run_once(argv[3], &io, &fb[i]);
      a[i] = run_once(argv[2], &io, &fa[i]);
    }
  }
  double ma = median(a, rounds), mb = median(b, rounds);
  printf("median %s: %.0f us, %s: %.0f us\n", argv[2], ma / 1000, argv[3], mb / 1000);
  printf("minor faults %s: %.0f, %s: %.0f\n", argv[2], median(fa, rounds), argv[3],
         median(fb, rounds));
  printf("ratio %s: %.2f\n", label, ma / mb);
  return 0;
}
