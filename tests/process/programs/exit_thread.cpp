// A second thread calls std::process::exit(7) while main is still running; main returns
// 0 only once the exit is under way (an atexit handler tells it, then holds the exit
// long enough for main to reach the end of start-up). The process must end with 7. The
// atexit handler also reports on fd 1 whether the runtime cleanup is complete and how
// many times the handler ran.
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

#include "program.h"
#include "std/process.h"
#include "std/rt.h"

static std::atomic<int> exiting{0};
static std::atomic<int> handler_runs{0};

static void at_exit() {
  handler_runs.fetch_add(1);
  prog::say(1, quon::std::rt::CLEANUP.is_completed() ? "cleanup:done\n" : "cleanup:pending\n");
  exiting.store(1);
  usleep(300 * 1000);  // main returns meanwhile and must not exit the process itself
  prog::say(1, "handler runs:");
  prog::say_num(1, handler_runs.load());
  prog::say(1, "\n");
}

static void* exiter(void*) {
  quon::std::process::exit(7);
}

static quon::i32 body() {
  atexit(at_exit);
  pthread_t t;
  pthread_create(&t, nullptr, exiter, nullptr);
  while (exiting.load() == 0) usleep(1000);
  return 0;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
