#include "std/sys/sync/mutex/futex.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>

#include "std/sys/sync/condvar/futex.h"
#include "support/futex_spy.h"
#include "support/stress.h"

using quon::std::sys::sync::condvar::futex::Condvar;
using quon::std::sys::sync::mutex::futex::Mutex;
using quon::test::FutexSpy;

namespace {
void wait_for_word(const Mutex& m, quon::u32 value) {
  while (m.futex.load() != value) usleep(100);
}

// Whether thread `tid` of this process is inside a system call whose first argument is
// `word`, as the kernel reports it; nullopt when the kernel does not say.
std::optional<bool> in_call_on(pid_t tid, const void* word) {
  char path[64];
  snprintf(path, sizeof path, "/proc/self/task/%d/syscall", static_cast<int>(tid));
  FILE* f = fopen(path, "r");
  if (f == nullptr) return std::nullopt;
  long number = -1;
  unsigned long first = 0;
  int got = fscanf(f, "%ld 0x%lx", &number, &first);
  fclose(f);
  if (got < 1) return std::nullopt;
  return got == 2 && first == reinterpret_cast<unsigned long>(word);
}
}  // namespace

TEST(FutexMutex, UncontendedLockAndUnlockMakeNoSystemCall) {
  Mutex m;
  FutexSpy spy;
  for (int i = 0; i < 1000; ++i) {
    m.lock();
    EXPECT_EQ(m.futex.load(), 1u);
    m.unlock();
  }
  EXPECT_TRUE(m.try_lock());
  EXPECT_FALSE(m.try_lock());
  m.unlock();
  EXPECT_EQ(spy.waits(), 0);
  EXPECT_EQ(spy.wakes(), 0);
}

TEST(FutexMutex, ReleaseAfterContentionWakesExactlyOnce) {
  quon::test::watchdog("mutex release after contention", 30, [] {
    Mutex m;
    m.lock();
    std::thread waiter([&] {
      m.lock();  // goes to sleep: the word becomes 2
      m.unlock();
    });
    wait_for_word(m, 2);
    usleep(20000);  // let it fall asleep in the kernel
    {
      FutexSpy spy;
      m.unlock();
      EXPECT_EQ(spy.wakes(), 1);
      EXPECT_EQ(spy.waits(), 0);
    }
    waiter.join();
    EXPECT_EQ(m.futex.load(), 0u);
  });
}

TEST(FutexMutex, ContendedAcquirerLeavesTwoSoTheFinalUnlockWakesEvenInVain) {
  quon::test::watchdog("mutex contended hand-over", 30, [] {
    Mutex m;
    m.lock();
    std::thread waiter([&] {
      m.lock();
      // Taken through the contended path: the word stays 2 while held.
      EXPECT_EQ(m.futex.load(), 2u);
      FutexSpy spy;
      m.unlock();  // nobody sleeps any more, yet one wake is issued
      EXPECT_EQ(spy.wakes(), 1);
    });
    wait_for_word(m, 2);
    m.unlock();
    waiter.join();
  });
}

TEST(FutexCondvar, ZeroTimeoutTimesOutWithTheMutexHeldAgain) {
  Mutex m;
  Condvar cv;
  m.lock();
  EXPECT_FALSE(cv.wait_timeout(&m, quon::core::time::Duration::zero()));
  EXPECT_NE(m.futex.load(), 0u);
  EXPECT_FALSE(cv.wait_timeout(&m, quon::core::time::Duration::from_millis(5)));
  m.unlock();
}

TEST(FutexCondvar, UnrepresentableDeadlinesWaitWithoutLimit) {
  using quon::core::time::Duration;
  // Overflows the clock's seconds; fits u64 but not the kernel's 32-bit seconds.
  for (Duration d : {Duration::max(), Duration::from_secs(1ull << 40)}) {
    quon::test::watchdog("condvar wait with an unrepresentable deadline", 30, [&] {
      Mutex m;
      Condvar cv;
      bool ready = false;
      std::thread notifier([&] {
        usleep(20000);
        m.lock();
        ready = true;
        cv.notify_one();
        m.unlock();
      });
      m.lock();
      bool woken = true;
      while (!ready && woken) woken = cv.wait_timeout(&m, d);
      m.unlock();
      notifier.join();
      EXPECT_TRUE(woken);
      EXPECT_TRUE(ready);
    });
  }
}

TEST(FutexCondvar, WaiterWokenUnderTheHeldMutexSleepsOnItAndTheUnlockWakesItOnce) {
  quon::test::watchdog("condvar waiter re-locking a held mutex", 30, [] {
    Mutex m;
    Condvar cv;
    bool ready = false;
    std::atomic<bool> waiting{false};
    std::atomic<pid_t> waiter_tid{0};
    std::thread waiter([&] {
      waiter_tid = static_cast<pid_t>(syscall(SYS_gettid));
      m.lock();
      waiting = true;
      FutexSpy spy;
      while (!ready) cv.wait(&m);
      // Taken back through the contended path: 2 while held, so its unlock wakes in vain.
      EXPECT_EQ(m.futex.load(), 2u);
      EXPECT_EQ(spy.waits(), 2);  // once on the counter, once on the mutex
      m.unlock();
      EXPECT_EQ(spy.wakes(), 1);
    });
    while (!waiting) usleep(100);
    wait_for_word(m, 0);  // released by the wait
    m.lock();             // uncontended: the word is 1
    {
      FutexSpy spy;
      ready = true;
      cv.notify_one();
      wait_for_word(m, 2);  // the woken waiter found the mutex held and marked it
      // Unlock only once it sleeps in the kernel on the word (however slow the machine is);
      // where the kernel does not show that, a pause has to do.
      std::optional<bool> asleep;
      while ((asleep = in_call_on(waiter_tid, &m.futex)).has_value() && !*asleep) usleep(100);
      if (!asleep.has_value()) usleep(20000);
      m.unlock();
      EXPECT_EQ(spy.wakes(), 2);  // the notification and the hand-over
      EXPECT_EQ(spy.waits(), 0);
    }
    waiter.join();
    EXPECT_EQ(m.futex.load(), 0u);
  });
}
