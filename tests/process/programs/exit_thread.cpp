// A second thread calls std::process::exit(7) while main is still running; main returns 0
// only once the exit is under way (an atexit handler tells it). The handler then holds the
// exit until main is seen asleep in `pause` (the kernel's record of the main thread's
// current system call), so main has certainly finished start-up's return path without
// exiting the process itself. The process must end with 7. The handler reports on fd 1
// whether the runtime cleanup is complete, whether main was seen parked, and how many
// times the handler ran.
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "program.h"
#include "std/process.h"
#include "std/rt.h"
#include "support/library_symbol.h"

static std::atomic<int> exiting{0};
static std::atomic<int> handler_runs{0};
// The runtime's cleanup cell is internal; its address comes from the library's symbol table
// (looked up before the race starts).
static const quon::std::sync::once::Once* cleanup = nullptr;

// "parked" once the main thread blocks in pause, "not parked" if it did not within about
// ten seconds, "unknown" where the kernel does not show a thread's current system call.
static const char* main_parked_in_pause() {
  char path[64], expected[16], seen[64];
  snprintf(path, sizeof path, "/proc/self/task/%d/syscall", int(getpid()));
  int prefix = snprintf(expected, sizeof expected, "%d ", int(SYS_pause));
  for (int tries = 0; tries < 10000; ++tries) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    ssize_t n = fd < 0 ? -1 : read(fd, seen, sizeof seen - 1);
    if (fd >= 0) close(fd);
    if (n <= 0) return "unknown";
    if (n >= prefix && memcmp(seen, expected, size_t(prefix)) == 0) return "parked";
    usleep(1000);
  }
  return "not parked";
}

static void at_exit() {
  handler_runs.fetch_add(1);
  prog::say(1, cleanup->is_completed() ? "cleanup:done\n" : "cleanup:pending\n");
  exiting.store(1);
  prog::say(1, "main:");
  prog::say(1, main_parked_in_pause());
  prog::say(1, "\n");
  prog::say(1, "handler runs:");
  prog::say_num(1, handler_runs.load());
  prog::say(1, "\n");
}

static void* exiter(void*) {
  quon::std::process::exit(7);
}

static quon::i32 body() {
  cleanup = &quon_test::library_object<quon::std::sync::once::Once>("_ZN4quon3std2rt7CLEANUPE");
  atexit(at_exit);
  pthread_t t;
  pthread_create(&t, nullptr, exiter, nullptr);
  while (exiting.load() == 0) usleep(1000);
  return 0;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
