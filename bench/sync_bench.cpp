// Locks, one-time cells and the monotonic clock beside their pthread and C peers, in the
// same run: uncontended mutex lock+unlock; a short critical section at 2, 4, 16 and 32
// threads for the mutex and for reader-writer read locks; a condition-variable ping-pong
// between two threads; a completed `Once`/`OnceLock` against `pthread_once`; `Instant::now`
// against `clock_gettime(CLOCK_MONOTONIC)`. After the runs it prints
// "ratio quon/pthread <case>: <quon time / peer time>" (below 1 is faster).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "std/sync/once.h"
#include "std/sync/once_lock.h"
#include "std/sys/sync/condvar/futex.h"
#include "std/sys/sync/mutex/futex.h"
#include "std/sys/sync/rwlock/futex.h"
#include "std/time.h"
#include "ratio_reporter.h"

namespace qsys = quon::std::sys::sync;

namespace {

// The locks stand at namespace scope because all threads of a benchmark must contend on the same
// object.
constinit qsys::mutex::futex::Mutex q_mutex;
pthread_mutex_t p_mutex = PTHREAD_MUTEX_INITIALIZER;
constinit qsys::rwlock::futex::RwLock q_rwlock;
pthread_rwlock_t p_rwlock = PTHREAD_RWLOCK_INITIALIZER;
// Changed only in critical_section(), under whichever mutex is being measured; the reader
// benchmarks just load it. Two different mutexes can guard it because the benchmarks run one after
// another.
long shared_counter = 0;

// A short critical section: a few dependent operations on shared data.
inline void critical_section() {
  shared_counter = shared_counter * 3 + 1;
  // Makes the result count as used, so the compiler cannot drop the update and leave an empty
  // section between lock and unlock.
  benchmark::DoNotOptimize(shared_counter);
}

// Registered twice below: once on a single thread for the uncontended cost, and once with several
// threads, each of which runs this function with its own `state`.
void BM_quon_mutex(benchmark::State& state) {
  for (auto _ : state) {
    q_mutex.lock();
    critical_section();
    q_mutex.unlock();
  }
}
void BM_pthread_mutex(benchmark::State& state) {
  for (auto _ : state) {
    pthread_mutex_lock(&p_mutex);
    critical_section();
    pthread_mutex_unlock(&p_mutex);
  }
}

// Readers only: the state word is what they contend on.
void BM_quon_rwlock_read(benchmark::State& state) {
  for (auto _ : state) {
    q_rwlock.read();
    benchmark::DoNotOptimize(shared_counter);
    q_rwlock.read_unlock();
  }
}
void BM_pthread_rwlock_read(benchmark::State& state) {
  for (auto _ : state) {
    pthread_rwlock_rdlock(&p_rwlock);
    benchmark::DoNotOptimize(shared_counter);
    pthread_rwlock_unlock(&p_rwlock);
  }
}

// One iteration is a full round trip: this thread hands the turn over and waits for it back.
template <class Lock, class Cv, class LockFn, class UnlockFn, class WaitFn, class NotifyFn>
void ping_pong(benchmark::State& state, Lock* m, Cv* cv, LockFn lock, UnlockFn unlock,
               WaitFn wait, NotifyFn notify) {
  // Guarded by `m`: 1 means the partner is to move, 0 means the turn is back with the measuring
  // thread.
  int turn = 0;
  std::atomic<bool> stop{false};
  std::thread partner([&] {
    // The partner holds the lock except while it waits. If the first turn is handed over before it
    // gets here, it finds `turn` at 1 and skips the wait, so the early notification is not missed.
    lock(m);
    for (;;) {
      while (turn != 1 && !stop.load(std::memory_order_relaxed)) wait(cv, m);
      // Leaves with the lock still held, which the unlock after the loop releases.
      if (stop.load(std::memory_order_relaxed)) break;
      turn = 0;
      notify(cv);
    }
    unlock(m);
  });
  for (auto _ : state) {
    lock(m);
    turn = 1;
    // Notified under the lock: the partner can go on only once the wait below releases it. That
    // wait sits in a loop, since a wake-up alone does not prove that the turn came back.
    notify(cv);
    while (turn != 0) wait(cv, m);
    unlock(m);
  }
  // Setting `stop` under the lock keeps it from falling between the partner's test and its wait,
  // where the notification would be lost and the join would hang.
  lock(m);
  stop = true;
  notify(cv);
  unlock(m);
  // The partner uses this function's locals and the caller's lock and condition variable by
  // reference, so it must end before any of them goes away.
  partner.join();
}

void BM_quon_condvar_ping_pong(benchmark::State& state) {
  qsys::mutex::futex::Mutex m;
  qsys::condvar::futex::Condvar cv;
  ping_pong(
      state, &m, &cv, [](auto* m) { m->lock(); }, [](auto* m) { m->unlock(); },
      [](auto* cv, auto* m) { cv->wait(m); }, [](auto* cv) { cv->notify_one(); });
}
void BM_pthread_cond_ping_pong(benchmark::State& state) {
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cv = PTHREAD_COND_INITIALIZER;
  ping_pong(
      state, &m, &cv, [](pthread_mutex_t* m) { pthread_mutex_lock(m); },
      [](pthread_mutex_t* m) { pthread_mutex_unlock(m); },
      [](pthread_cond_t* cv, pthread_mutex_t* m) { pthread_cond_wait(cv, m); },
      [](pthread_cond_t* cv) { pthread_cond_signal(cv); });
}

constinit quon::std::sync::Once q_once;
constinit quon::std::sync::OnceLock<int> q_once_lock;
pthread_once_t p_once = PTHREAD_ONCE_INIT;
int init_count = 0;

void BM_quon_once_done(benchmark::State& state) {
  // The first call runs the closure outside the timed loop, so the loop measures only calls on a
  // completed `Once`.
  q_once.call_once([] { ++init_count; });
  for (auto _ : state) {
    q_once.call_once([] { ++init_count; });
    // Tells the compiler that memory may have changed, so it cannot carry the completed state over
    // from one iteration to the next.
    benchmark::ClobberMemory();
  }
}
void BM_quon_once_lock_done(benchmark::State& state) {
  // There is no call before the loop: the very first iteration in the process stores 7, and the
  // later ones find the cell filled.
  for (auto _ : state) benchmark::DoNotOptimize(q_once_lock.get_or_init([] { return 7; }));
}
void BM_pthread_once_done(benchmark::State& state) {
  pthread_once(&p_once, [] { ++init_count; });
  for (auto _ : state) {
    pthread_once(&p_once, [] { ++init_count; });
    benchmark::ClobberMemory();
  }
}

void BM_quon_instant_now(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quon::std::time::Instant::now());
}
void BM_clock_gettime_monotonic(benchmark::State& state) {
  for (auto _ : state) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    benchmark::DoNotOptimize(ts);
  }
}

BENCHMARK(BM_quon_mutex);
BENCHMARK(BM_pthread_mutex);
// UseRealTime measures by wall clock, which counts the time threads spend blocked, and adds
// "/real_time" to the run name.
BENCHMARK(BM_quon_mutex)->Threads(2)->Threads(4)->Threads(16)->Threads(32)->UseRealTime();
BENCHMARK(BM_pthread_mutex)->Threads(2)->Threads(4)->Threads(16)->Threads(32)->UseRealTime();
BENCHMARK(BM_quon_rwlock_read)->Threads(2)->Threads(4)->Threads(16)->Threads(32)->UseRealTime();
BENCHMARK(BM_pthread_rwlock_read)->Threads(2)->Threads(4)->Threads(16)->Threads(32)->UseRealTime();
BENCHMARK(BM_quon_condvar_ping_pong)->UseRealTime();
BENCHMARK(BM_pthread_cond_ping_pong)->UseRealTime();
BENCHMARK(BM_quon_once_done);
BENCHMARK(BM_quon_once_lock_done);
BENCHMARK(BM_pthread_once_done);
BENCHMARK(BM_quon_instant_now);
BENCHMARK(BM_clock_gettime_monotonic);


}  // namespace

int main(int argc, char** argv) {
  quon_bench::RatioReporter rep;
  if (!quon_bench::run(&argc, argv, rep)) return 1;
  // Every line is printed under "quon/pthread", the clock comparison included.
  auto ratio = [&](const std::string& label, const std::string& quon, const std::string& peer) {
    rep.ratio("pthread", label, quon, peer);
  };
  ratio("mutex uncontended", "BM_quon_mutex", "BM_pthread_mutex");
  for (const char* t : {"2", "4", "16", "32"}) {
    // Builds the run name's ending, for example "BM_quon_mutex/real_time/threads:4". The thread
    // counts in this loop must be among those registered above, or the reporter finds no time and
    // prints nothing.
    std::string suffix = std::string("/real_time/threads:") + t;
    ratio(std::string("mutex threads ") + t, "BM_quon_mutex" + suffix,
          "BM_pthread_mutex" + suffix);
    ratio(std::string("rwlock readers threads ") + t, "BM_quon_rwlock_read" + suffix,
          "BM_pthread_rwlock_read" + suffix);
  }
  // Registered with UseRealTime but without Threads, so the name ends in "/real_time" alone; the
  // second thread is started by ping_pong itself.
  ratio("condvar ping-pong", "BM_quon_condvar_ping_pong/real_time",
        "BM_pthread_cond_ping_pong/real_time");
  ratio("once done", "BM_quon_once_done", "BM_pthread_once_done");
  // The peer is again pthread_once, so this line and the one before share a denominator.
  ratio("once lock done", "BM_quon_once_lock_done", "BM_pthread_once_done");
  ratio("Instant::now vs clock_gettime", "BM_quon_instant_now", "BM_clock_gettime_monotonic");
  return 0;
}
