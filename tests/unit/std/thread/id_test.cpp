/*
 * Checks that thread identifiers come out unique, rising within each thread and different from 0,
 * whether drawn directly or assigned to a thread on its first request. Every identifier comes from
 * the shared THREAD_ID_COUNTER. The exhaustion test moves that counter to its end and puts it
 * back, since later draws in the same process would otherwise panic.
 */
#include "std/thread/id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "std/thread/current/id.h"
#include "support/panic_capture.h"

using namespace quon::std::thread;

TEST(ThreadId, UniqueAndIncreasingAcrossThreads) {
  constexpr int THREADS = 6, PER_THREAD = 2000;
  std::vector<std::vector<quon::u64>> seen(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      // Each thread appends only to its own seen[t], and the outer vector is sized beforehand, so
      // no lock is needed.
      for (int i = 0; i < PER_THREAD; ++i) seen[t].push_back(ThreadId::new_().as_u64());
    });
  for (auto& t : threads) t.join();
  std::set<quon::u64> all;
  for (auto& s : seen) {
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    EXPECT_TRUE(std::adjacent_find(s.begin(), s.end()) == s.end());
    all.insert(s.begin(), s.end());
  }
  EXPECT_EQ(all.size(), size_t(THREADS * PER_THREAD));
  EXPECT_EQ(all.count(0), 0u);
}

TEST(ThreadId, CurrentIdIsAssignedOnceAndKept) {
  quon::u64 a = 0, b = 0, before = 1;
  std::thread t([&] {
    before = current::id::get().is_some() ? 1 : 0;
    a = current::id::get_or_init().as_u64();
    b = current::id::get_or_init().as_u64();
  });
  t.join();
  EXPECT_EQ(before, 0u);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(a, b);
  EXPECT_NE(current::id::get_or_init().as_u64(), a);  // another thread, another id
}

TEST(ThreadId, ExhaustedCounterPanicsAndHandsOutNothing) {
  quon::u64 saved = THREAD_ID_COUNTER.load();
  quon::test::PanicCapture cap;
  // One step below the maximum leaves a single identifier to give.
  THREAD_ID_COUNTER.store(~quon::u64(0) - 1);
  EXPECT_EQ(ThreadId::new_().as_u64(), ~quon::u64(0));  // the last identifier there is
  EXPECT_EQ(cap.caught_text([] { (void)ThreadId::new_(); }),
            "failed to generate unique thread ID: bitspace exhausted");
  EXPECT_EQ(THREAD_ID_COUNTER.load(), ~quon::u64(0));
  THREAD_ID_COUNTER.store(saved);
}
