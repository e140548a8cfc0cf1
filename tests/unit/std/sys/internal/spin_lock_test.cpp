#include "std/sys/internal/spin_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "support/panic_capture.h"

using namespace quon::test::panic_names;
using quon::std::sys::internal::spin_lock::SpinMutex;
using quon::std::sys::internal::spin_lock::SpinRwLock;

namespace {

// Runs `f` on a thread of its own; true when it finished within a few seconds. A lock that
// was never released keeps the thread spinning; it is left behind (detached) then.
bool finishes_soon(std::function<void()> f) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([done, f] {
    f();
    done->store(true);
  }).detach();
  for (int i = 0; i < 500 && !done->load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done->load();
}

// One lock per case, so that a lock a case leaves held cannot stall the next case.
constinit SpinMutex MUTEX;
constinit SpinRwLock WRITTEN;
constinit SpinRwLock READ;

}  // namespace

TEST(SpinLock, MutexAdmitsOneHolderAtATime) {
  SpinMutex lock;
  int counter = 0;  // plain: only the lock keeps the increments whole
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        SpinMutex::Guard held = lock.lock();
        if (inside.fetch_add(1) != 0) overlapped.store(true);
        ++counter;
        inside.fetch_sub(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  EXPECT_FALSE(overlapped.load());
}

TEST(SpinLock, ReadersShareAndWritersAreAlone) {
  SpinRwLock lock;
  {
    // Two readers at once: a second read side is granted while the first is held.
    SpinRwLock::ReadGuard first = lock.read();
    EXPECT_TRUE(finishes_soon([&] { SpinRwLock::ReadGuard second = lock.read(); }));
  }
  // Writers keep the two halves equal; a reader that ever sees them differ overlapped a
  // writer.
  long a = 0, b = 0;
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        SpinRwLock::WriteGuard w = lock.write();
        ++a;
        ++b;
      }
    });
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        SpinRwLock::ReadGuard r = lock.read();
        if (a != b) torn.store(true);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(a, 40000);
  EXPECT_EQ(b, 40000);
  EXPECT_FALSE(torn.load());
}

TEST(SpinLock, GuardsReleaseWhenAPanicUnwindsThroughTheHolder) {
  struct Case {
    const char* name;
    std::function<void()> hold_and_panic;
    std::function<void()> take_again;  // blocks for good if the panic left the lock held
  };
  const Case cases[] = {
      {"mutex",
       [] {
         SpinMutex::Guard held = MUTEX.lock();
         core::panicking::panic("while holding"_s, QUON_HERE);
       },
       [] { SpinMutex::Guard again = MUTEX.lock(); }},
      {"write side",
       [] {
         SpinRwLock::WriteGuard held = WRITTEN.write();
         core::panicking::panic("while writing"_s, QUON_HERE);
       },
       [] { SpinRwLock::ReadGuard again = WRITTEN.read(); }},
      {"read side",
       [] {
         SpinRwLock::ReadGuard held = READ.read();
         core::panicking::panic("while reading"_s, QUON_HERE);
       },
       [] { SpinRwLock::WriteGuard again = READ.write(); }},
  };
  test::PanicCapture quiet;
  for (const Case& c : cases) {
    EXPECT_FALSE(quiet.caught_text(c.hold_and_panic).empty()) << c.name;
    EXPECT_TRUE(finishes_soon(c.take_again)) << c.name << " is still held";
  }
}
