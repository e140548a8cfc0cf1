// Stress scenarios for the futex `Once` core (std/sys/sync/once/futex.cpp), built for x86-64
// with ThreadSanitizer by scripts/races.sh. The initialiser writes plain (non-atomic) data
// that every caller reads as soon as `call`, `wait` or `is_completed` lets it through: the
// race check reports any path on which that read is not ordered after the write, and the
// program itself checks that the initialiser ran exactly once and that nobody came back
// early.
//
//   once_stress [rounds]     exit 0: every round consistent and no report
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/panicking.h"
#include "std/sys/sync/once/futex.h"

namespace futex_once = quon::std::sys::sync::once::futex;
using quon::u32;

[[noreturn]] void quon::core::panicking::panic(quon::Str message, const quon::Location*) {
  ::std::fprintf(stderr, "once_stress: panic: %.*s\n", int(message.len), message.ptr);
  ::std::abort();
}

namespace {

constexpr int THREADS = 8;
constexpr int WORDS = 16;

struct Round {
  futex_once::Once once;
  u32 data[WORDS];  // written once by the initialiser, plain memory
  int runs = 0;     // plain too: only the initialiser touches it
};

void check(bool ok, const char* what, int round) {
  if (ok) return;
  ::std::fprintf(stderr, "once_stress: round %d: %s\n", round, what);
  ::std::exit(1);
}

void init(Round* r, u32 seed) {
  auto f = [r, seed](futex_once::OnceState*) {
    ++r->runs;
    for (int i = 0; i < WORDS; ++i) r->data[i] = seed + u32(i);
    // Give the other threads time to find it running and queue up.
    if (seed % 3 == 0) ::std::this_thread::yield();
  };
  static constexpr quon::FnVTable<void, futex_once::OnceState*> table{
      {nullptr, sizeof(f), alignof(f)},
      [](void* self, futex_once::OnceState* s) { (*static_cast<decltype(f)*>(self))(s); }};
  r->once.call(false, {&f, &table});
}

void read_all(const Round* r, u32 seed, int round) {
  for (int i = 0; i < WORDS; ++i) check(r->data[i] == seed + u32(i), "read before the initialiser's writes", round);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? ::std::atoi(argv[1]) : 2000;
  for (int round = 0; round < rounds; ++round) {
    Round r;
    u32 seed = u32(round) * 31 + 7;
    ::std::vector<::std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([&r, seed, round, t] {
        switch (t % 3) {
          case 0:  // the usual caller: the inline check, then the cold call
            if (!r.once.is_completed()) init(&r, seed);
            break;
          case 1:  // a waiter that never initialises
            if (t == 1) {
              r.once.wait(false);
              break;
            }
            init(&r, seed);
            break;
          default:  // spins on the completed check alone
            while (!r.once.is_completed()) ::std::this_thread::yield();
            break;
        }
        read_all(&r, seed, round);
      });
    }
    for (auto& th : threads) th.join();
    check(r.runs == 1, "the initialiser did not run exactly once", round);
  }
  ::std::printf("once_stress: %d rounds of %d threads consistent\n", rounds, THREADS);
  return 0;
}
