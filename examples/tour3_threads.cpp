// Tour, threads and locks: the main thread hands jobs to four workers through a queue
// behind a `Mutex`, waking them with a `Condvar`; the workers add their results into a
// second `Mutex`. The scope joins every worker before the totals are read.
#include "alloc/vec.h"
#include "quon_main.h"
#include "std/io/print.h"
#include "std/sync/poison/condvar.h"
#include "std/sync/poison/mutex.h"
#include "std/thread/current.h"
#include "std/thread/scoped.h"

using namespace quon;
using quon::std::sync::Condvar, quon::std::sync::Mutex;
namespace thread = quon::std::thread;

struct Queue {
  Vec<u32> jobs;
  bool closed = false;
};
struct Tally {
  u32 jobs = 0;
  u64 primes = 0;
};

static u64 primes_below(u32 n) {
  u64 count = 0;
  for (u32 k = 2; k < n; ++k) {
    bool prime = true;
    for (u32 d = 2; d * d <= k && prime; ++d) prime = k % d != 0;
    count += prime;
  }
  return count;
}

static i32 program() {
  Mutex<Queue> queue;
  Condvar ready;
  Mutex<Tally> tally;
  thread::scoped::scope([&](const thread::scoped::Scope& s) {
    for (u32 w = 0; w < 4; ++w)
      s.spawn([&] {
        auto take = [&]() -> Option<u32> {
          auto q = queue.lock();
          ready.wait_while(q, [](Queue& now) { return now.jobs.is_empty() && !now.closed; });
          return q->jobs.pop();  // none once the queue is closed and empty
        };
        for (Option<u32> job = take(); job; job = take()) {
          u64 found = primes_below(*job);  // the queue is not locked meanwhile
          auto t = tally.lock();
          t->jobs += 1;
          t->primes += found;
        }
      });
    for (u32 n = 1000; n <= 16000; n += 1000) {
      queue.lock()->jobs.push(n);
      ready.notify_one();
    }
    queue.lock()->closed = true;
    ready.notify_all();
  });
  auto t = tally.lock();
  println<"{} jobs done, {} primes found by 4 workers">(t->jobs, t->primes);
  println<"back on thread '{}'">(*thread::current::current().name());
  return 0;
}

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
