// Stress scenarios for the futex lock cores (std/sys/sync/{mutex,rwlock,condvar}/futex.cpp)
// and the parking core (std/sys/sync/thread_parking/futex.h), built for x86-64 with
// ThreadSanitizer by scripts/races.sh. Everything a lock protects here is plain
// (non-atomic) memory: the race check reports any access that the lock's release and
// acquire do not order, and each scenario also checks its own result, so a lock that lets
// two holders in fails even where the race check misses it.
//
//   locks_stress <mutex|rwlock|condvar-queue|condvar-ping-pong|park> [rounds]
//     exit 0: consistent and no report; 1: a wrong result; 66: a race report
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/panicking.h"
#include "std/sys/sync/condvar/futex.h"
#include "std/sys/sync/mutex/futex.h"
#include "std/sys/sync/rwlock/futex.h"
#include "std/sys/sync/thread_parking/futex.h"

namespace qsync = quon::std::sys::sync;
using quon::u32;
using quon::u64;

[[noreturn]] void quon::core::panicking::panic(quon::Str message, const quon::Location*) {
  ::std::fprintf(stderr, "locks_stress: panic: %.*s\n", int(message.len), message.ptr);
  ::std::abort();
}

namespace {

void check(bool ok, const char* scenario, const char* what) {
  if (ok) return;
  ::std::fprintf(stderr, "locks_stress: %s: %s\n", scenario, what);
  ::std::exit(1);
}

template <class F>
void run_threads(int n, F f) {
  ::std::vector<::std::thread> ts;
  for (int i = 0; i < n; ++i) ts.emplace_back(f, i);
  for (auto& t : ts) t.join();
}

// Four threads add to a plain counter and rewrite a plain record whose words must agree;
// lock, try_lock and the scoped guard all take the same mutex.
void mutex_exclusion(int rounds) {
  constexpr int THREADS = 4, WORDS = 8;
  qsync::mutex::futex::Mutex m;
  u64 counter = 0;
  u32 record[WORDS] = {};
  bool torn = false;
  run_threads(THREADS, [&](int who) {
    for (int i = 0; i < rounds; ++i) {
      auto body = [&] {
        for (int w = 1; w < WORDS; ++w)
          if (record[w] != record[0]) torn = true;
        ++counter;
        for (int w = 0; w < WORDS; ++w) record[w] = u32(i * THREADS + who);
      };
      switch ((i + who) % 3) {
        case 0:
          m.lock();
          body();
          m.unlock();
          break;
        case 1:
          while (!m.try_lock()) ::std::this_thread::yield();
          body();
          m.unlock();
          break;
        default: {
          qsync::mutex::futex::Mutex::Guard held{m};
          body();
        }
      }
    }
  });
  check(!torn, "mutex", "a holder saw another holder's half-written record");
  check(counter == u64(THREADS) * u64(rounds), "mutex", "increments were lost");
  check(m.futex.load() == qsync::mutex::futex::UNLOCKED, "mutex", "not unlocked at the end");
}

// Writers fill a plain array with one value; readers (several at a time) check it is never
// mixed. Writer-priority hand-offs and readers that slept take the contended paths.
void rwlock_readers_writers(int rounds) {
  constexpr int READERS = 4, WRITERS = 2, WORDS = 16;
  qsync::rwlock::futex::RwLock l;
  u32 data[WORDS] = {};
  u64 writes = 0;
  bool torn = false;
  run_threads(READERS + WRITERS, [&](int who) {
    bool writer = who < WRITERS;
    for (int i = 0; i < rounds; ++i) {
      if (writer) {
        if (i % 4 == 0) {
          while (!l.try_write()) ::std::this_thread::yield();
        } else {
          l.write();
        }
        ++writes;
        for (int w = 0; w < WORDS; ++w) data[w] = u32(who * rounds + i);
        l.write_unlock();
      } else {
        bool locked = i % 5 == 0 ? l.try_read() : (l.read(), true);
        if (!locked) continue;
        for (int w = 1; w < WORDS; ++w)
          if (data[w] != data[0]) torn = true;
        l.read_unlock();
      }
    }
  });
  check(!torn, "rwlock", "a reader saw a writer's half-written array");
  check(writes == u64(WRITERS) * u64(rounds), "rwlock", "writes were lost");
  check(l.state.load() == 0, "rwlock", "not unlocked at the end");
}

// Producers fill a plain payload outside the lock and pass it through a plain ring of four
// slots; consumers read the payload after taking it out. Full and empty are waited for on
// two condition variables, one consumer with a time limit that keeps running out.
void condvar_bounded_queue(int rounds) {
  constexpr int PRODUCERS = 2, CONSUMERS = 2, SLOTS = 4;
  struct Item {
    u32 value;
    u32 twice;
  };
  qsync::mutex::futex::Mutex m;
  qsync::condvar::futex::Condvar not_full, not_empty;
  Item* ring[SLOTS] = {};
  int head = 0, len = 0;
  ::std::vector<Item> items(size_t(PRODUCERS) * size_t(rounds));
  u64 sums[CONSUMERS] = {};
  run_threads(PRODUCERS + CONSUMERS, [&](int who) {
    if (who < PRODUCERS) {
      for (int i = 0; i < rounds; ++i) {
        Item* it = &items[size_t(who) * size_t(rounds) + size_t(i)];
        it->value = u32(i + 1);
        it->twice = 2 * u32(i + 1);
        m.lock();
        while (len == SLOTS) not_full.wait(&m);
        ring[(head + len) % SLOTS] = it;
        ++len;
        m.unlock();
        not_empty.notify_one();
      }
    } else {
      int me = who - PRODUCERS;
      for (int i = 0; i < rounds * PRODUCERS / CONSUMERS; ++i) {
        m.lock();
        while (len == 0) {
          if (me == 0) {
            (void)not_empty.wait_timeout(&m, quon::core::time::Duration{0, 50000});
          } else {
            not_empty.wait(&m);
          }
        }
        Item* it = ring[head];
        head = (head + 1) % SLOTS;
        --len;
        not_full.notify_all();
        m.unlock();
        check(it->twice == 2 * it->value, "condvar-queue", "a payload arrived half-written");
        sums[me] += it->value;
      }
    }
  });
  u64 want = u64(PRODUCERS) * u64(rounds) * u64(rounds + 1) / 2;
  check(sums[0] + sums[1] == want, "condvar-queue", "items were lost or doubled");
}

// Two players take turns on a plain turn counter: each waits until the count says it is
// its turn, advances it, and wakes the other.
void condvar_ping_pong(int rounds) {
  qsync::mutex::futex::Mutex m;
  qsync::condvar::futex::Condvar cv;
  u64 turn = 0;
  u64 moves[2] = {};
  run_threads(2, [&](int me) {
    for (int i = 0; i < rounds; ++i) {
      m.lock();
      while (turn % 2 != u64(me)) cv.wait(&m);
      ++turn;
      ++moves[me];
      cv.notify_one();
      m.unlock();
    }
  });
  check(turn == 2 * u64(rounds) && moves[0] == u64(rounds) && moves[1] == u64(rounds),
        "condvar-ping-pong", "turns were lost");
}

// A plain message goes from a sender to its receiver with nothing but unpark and park
// between the write and the read, and a plain reply comes back the same way: each side
// writes, unparks the other and parks for the answer. Without the parker's ordering the
// reads race with the writes.
void park_handoff(int rounds) {
  constexpr int WORDS = 8;
  ::std::atomic<u32> words[2] = {qsync::thread_parking::futex::PARKER_EMPTY,
                                 qsync::thread_parking::futex::PARKER_EMPTY};
  u32 message[WORDS] = {};
  u32 reply = 0;
  run_threads(2, [&](int me) {
    namespace parking = qsync::thread_parking::futex;
    for (int i = 0; i < rounds; ++i) {
      if (me == 0) {
        for (int w = 0; w < WORDS; ++w) message[w] = u32(i * WORDS + w);
        parking::unpark(words[1]);
        parking::park(words[0]);
        check(reply == u32(i), "park", "the reply was not the answer to this message");
      } else {
        parking::park(words[1]);
        for (int w = 0; w < WORDS; ++w)
          check(message[w] == u32(i * WORDS + w), "park", "the message arrived half-written");
        reply = u32(i);
        parking::unpark(words[0]);
      }
    }
  });
  check(words[0].load() == qsync::thread_parking::futex::PARKER_EMPTY &&
            words[1].load() == qsync::thread_parking::futex::PARKER_EMPTY,
        "park", "a token was left over");
}

struct Scenario {
  const char* name;
  void (*run)(int rounds);
};
constexpr Scenario SCENARIOS[] = {
    {"mutex", mutex_exclusion},
    {"rwlock", rwlock_readers_writers},
    {"condvar-queue", condvar_bounded_queue},
    {"condvar-ping-pong", condvar_ping_pong},
    {"park", park_handoff},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    ::std::fprintf(stderr, "usage: locks_stress <scenario> [rounds]\n");
    return 2;
  }
  int rounds = argc > 2 ? ::std::atoi(argv[2]) : 20000;
  for (const Scenario& s : SCENARIOS) {
    if (::std::strcmp(s.name, argv[1]) != 0) continue;
    s.run(rounds);
    ::std::printf("locks_stress: %s: %d rounds consistent\n", s.name, rounds);
    return 0;
  }
  ::std::fprintf(stderr, "locks_stress: unknown scenario '%s'\n", argv[1]);
  return 2;
}
