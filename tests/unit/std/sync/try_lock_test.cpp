// The non-blocking lock attempts: for each lock, a free one hands out a clean guard, a held
// one answers WouldBlock without taking anything, and a poisoned one hands out a guard that
// really holds the lock but says so. Also the texts of the two failures.
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <thread>

#include "std/panic.h"
#include "std/sync/nonpoison.h"
#include "std/sync/poison/mutex.h"
#include "std/sync/poison/rwlock.h"
#include "std/sync/reentrant_lock.h"
#include "support/panic_capture.h"

namespace qsync = ::quon::std::sync;
using qsync::TryLockError;

namespace {

template <class L, class Lock>
void poison_it(L& lock, Lock take) {
  auto r = quon::std::panic::catch_unwind([&] {
    auto g = take(lock);
    quon::core::panicking::panic(quon::Str::lit("poisoning"), QUON_HERE);
  });
  ASSERT_TRUE(r.is_err());
}

// The error a result carries as a number, OK when it carries a clean guard.
template <class R>
int outcome(const R& r) {
  auto e = r.err();
  return e.is_none() ? -1 : static_cast<int>(*e);
}
constexpr int OK = -1;
constexpr int POISONED = static_cast<int>(TryLockError::Poisoned);
constexpr int WOULD_BLOCK = static_cast<int>(TryLockError::WouldBlock);

}  // namespace

TEST(TryLock, MutexFreeHeldAndPoisoned) {
  quon::test::PanicCapture cap;
  qsync::Mutex<int> m{5};
  {
    auto r = m.try_lock();
    EXPECT_EQ(outcome(r), OK);
    ASSERT_NE(r.guard(), nullptr);
    EXPECT_TRUE(r.is_ok());
    **r.guard() += 1;
    // Held by the result: a second attempt would block and gets no guard.
    auto again = m.try_lock();
    EXPECT_EQ(outcome(again), WOULD_BLOCK);
    EXPECT_EQ(again.guard(), nullptr);
  }
  // The result released the lock on leaving scope.
  EXPECT_EQ(outcome(m.try_lock()), OK);

  poison_it(m, [](auto& l) { return l.lock(); });
  auto r = m.try_lock();
  EXPECT_EQ(outcome(r), POISONED);
  EXPECT_FALSE(r.is_ok());
  ASSERT_NE(r.guard(), nullptr);
  EXPECT_EQ(**r.guard(), 6);
  EXPECT_EQ(outcome(m.try_lock()), WOULD_BLOCK);  // the poisoned guard holds the lock
}

TEST(TryLock, RwLockReadersShareWritersExclude) {
  quon::test::PanicCapture cap;
  qsync::RwLock<int> l{1};
  {
    auto r1 = l.try_read();
    auto r2 = l.try_read();
    EXPECT_EQ(outcome(r1), OK);
    EXPECT_EQ(outcome(r2), OK);
    EXPECT_EQ(outcome(l.try_write()), WOULD_BLOCK);
  }
  {
    auto w = l.try_write();
    ASSERT_EQ(outcome(w), OK);
    **w.guard() = 2;
    EXPECT_EQ(outcome(l.try_read()), WOULD_BLOCK);
    EXPECT_EQ(outcome(l.try_write()), WOULD_BLOCK);
  }
  poison_it(l, [](auto& x) { return x.write(); });
  {
    auto r = l.try_read();
    EXPECT_EQ(outcome(r), POISONED);
    ASSERT_NE(r.guard(), nullptr);
    EXPECT_EQ(**r.guard(), 2);
  }
  auto w = l.try_write();
  EXPECT_EQ(outcome(w), POISONED);
  EXPECT_EQ(outcome(l.try_read()), WOULD_BLOCK);
}

TEST(TryLock, ReentrantLockNestsForTheOwnerAndRefusesOthers) {
  qsync::ReentrantLock<int> l{3};
  {
    auto outer = l.try_lock();
    ASSERT_EQ(outcome(outer), OK);
    auto inner = l.try_lock();
    EXPECT_EQ(outcome(inner), OK);
    EXPECT_EQ(l.raw.lock_count, 2u);
    int seen = 0;
    std::thread([&] { seen = outcome(l.try_lock()); }).join();
    EXPECT_EQ(seen, WOULD_BLOCK);
  }
  EXPECT_EQ(l.raw.owner.load(), 0u);
  EXPECT_EQ(l.raw.mutex.futex.load(), 0u);
  int seen = 0;
  std::thread([&] { seen = outcome(l.try_lock()); }).join();
  EXPECT_EQ(seen, OK);
}

TEST(TryLock, ErrorTexts) {
  TryLockError poisoned = TryLockError::Poisoned, would_block = TryLockError::WouldBlock;
  qsync::nonpoison::WouldBlock wb;
  struct Row {
    quon_test::FormatFn fn;
    const void* value;
    const char* text;
  } rows[] = {
      {qsync::poison::display_try_lock_error, &poisoned,
       "poisoned lock: a holder panicked while holding it"},
      {qsync::poison::display_try_lock_error, &would_block,
       "try_lock failed because the operation would block"},
      {qsync::poison::debug_try_lock_error, &poisoned, "Poisoned(..)"},
      {qsync::poison::debug_try_lock_error, &would_block, "WouldBlock"},
      {qsync::nonpoison::display_would_block, &wb,
       "try_lock failed because the operation would block"},
      {qsync::nonpoison::debug_would_block, &wb, "WouldBlock"},
  };
  for (const Row& r : rows) {
    quon_test::RecordingSink sink;
    quon_test::Formatter f(sink.ref(), quon_test::Opts{}.options());
    ASSERT_EQ(r.fn(r.value, &f), quon_test::Result::Ok);
    EXPECT_EQ(sink.out, r.text);
  }
}
