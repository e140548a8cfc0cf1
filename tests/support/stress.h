// Running concurrency tests so that a lost wake-up fails instead of hanging: `watchdog`
// runs the body and, if it has not finished in time, prints which test hung and why that
// matters, then ends the process with a failure status. `on_one_cpu` runs the body with
// the calling thread (and so every thread it starts) pinned to one processor, where
// interleavings come from preemption only and wake-up bugs show differently. The watchdog
// counts its own sleeps, so on a slow or loaded machine it waits longer, never shorter.
//
//   stress("mutex counts", [] { ...start threads, join them... });   // both ways
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quon::test {

template <class F>
void watchdog(const char* what, int seconds, F&& body) {
  ::std::atomic<bool> done{false};
  ::std::thread dog([&] {
    for (int i = 0; i < seconds * 100; ++i) {
      if (done.load()) return;
      usleep(10000);
    }
    fprintf(stderr,
            "watchdog: \"%s\" did not finish within %d s; a thread is asleep that nobody "
            "will wake (a lost wake-up)\n",
            what, seconds);
    fflush(stderr);
    _exit(3);
  });
  body();
  done.store(true);
  dog.join();
}

// Where the affinity cannot be read or changed (a sandbox may refuse it), the pinned run is
// left out, and said so.
template <class F>
void on_one_cpu(F&& body) {
  cpu_set_t old_set, one;
  if (sched_getaffinity(0, sizeof old_set, &old_set) != 0) {
    printf("the run on one processor is left out: the affinity mask cannot be read here\n");
    return;
  }
  int cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &old_set)) ++cpu;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) {
    printf("the run on one processor is left out: this machine refuses to pin a thread\n");
    return;
  }
  body();
  sched_setaffinity(0, sizeof old_set, &old_set);
}

// The body under the watchdog, once freely scheduled and once on one processor.
template <class F>
void stress(const char* what, F&& body, int seconds = 60) {
  watchdog(what, seconds, body);
  on_one_cpu([&] { watchdog(what, seconds, body); });
}

}  // namespace quon::test
