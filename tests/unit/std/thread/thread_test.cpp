// The current-thread handle, parking and sleeping.
#include "std/thread/thread.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/fmt/write.h"
#include "std/sync/reentrant_lock.h"
#include "std/thread.h"
#include "std/thread/current.h"
#include "std/thread/current/id.h"
#include "support/panic_capture.h"
#include "support/stress.h"

namespace qthread = quon::std::thread;
using quon::core::time::Duration;
using qthread::Thread;

namespace {
// Runs f on a fresh thread, so that per-thread state starts empty.
template <class F>
void on_fresh_thread(F f) {
  // The join comes before the return, so everything f checks is finished by then. An ASSERT that
  // fails inside f leaves f alone; the calling test carries on after this helper.
  std::thread t(f);
  t.join();
}
// The cast drops the fraction, so 29.9 ms reads as 29. The waits below are therefore checked
// against one millisecond less than they asked for.
long long elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}
}  // namespace

TEST(CurrentThread, HandleIsCreatedOnceAndCarriesTheIdAnEarlierLockAssigned) {
  on_fresh_thread([] {
    quon::std::sync::ReentrantLock<int> l{0};
    { auto g = l.lock(); }  // assigns the id first
    // Read before the first call of current(), so a non-zero value here can only come from the
    // lock. The handle made next must take this id over rather than draw a new one.
    quon::u64 id = qthread::current::id::ID;
    ASSERT_NE(id, 0u);
    Thread a = qthread::current::current();
    Thread b = qthread::current::current();
    EXPECT_EQ(a.id().as_u64(), id);
    EXPECT_EQ(a.ptr_, b.ptr_);
    EXPECT_EQ(a.ptr_->strong.load(), 3u);  // the slot's and ours
    // The slot keeps the address of the inner part as an integer, not the address of the counted
    // block around it.
    EXPECT_EQ(qthread::current::CURRENT, reinterpret_cast<quon::usize>(&a.ptr_->inner));
    EXPECT_FALSE(a.name().is_some());
  });
}

TEST(CurrentThread, AfterDestructionPanicsButUnnamedStillWorks) {
  on_fresh_thread([] {
    quon::test::PanicCapture cap;
    // The marker is planted while this thread has no handle yet; over a registered one it would
    // overwrite the pointer that stands for the slot's reference.
    qthread::current::CURRENT = qthread::current::DESTROYED;
    EXPECT_EQ(cap.caught_text([] { Thread t = qthread::current::current(); }),
              "use of std::thread::current() is not possible after the thread's local data "
              "has been destroyed");
    Thread u = qthread::current::current_or_unnamed();
    EXPECT_EQ(u.id().as_u64(), qthread::current::id::ID);
    EXPECT_EQ(u.ptr_->strong.load(), 1u);  // not registered anywhere
    qthread::current::CURRENT = qthread::current::NONE;
  });
}

TEST(CurrentThread, SetCurrentRespectsAnEarlierIdAndAnInstalledHandle) {
  on_fresh_thread([] {
    (void)qthread::current::id::get_or_init();
    // This thread has its id already and new_() draws another, so the handle comes back to the
    // caller instead of being installed.
    auto refused = qthread::current::set_current(Thread::new_(quon::std::thread::ThreadId::new_(), quon::None));
    EXPECT_TRUE(refused.is_some());  // a different id
    quon::std::thread::ThreadId mine{qthread::current::id::ID};
    // Same id and a slot still empty: both conditions hold, and nothing is handed back.
    EXPECT_TRUE(qthread::current::set_current(Thread::new_(mine, quon::Str::lit("worker"))).is_none());
    Thread me = qthread::current::current();
    EXPECT_EQ(me.name().is_some() ? std::string(me.name()->ptr, me.name()->len) : "", "worker");
    // The id matches again, but the slot is taken by "worker", so a matching id alone is not
    // enough.
    EXPECT_TRUE(qthread::current::set_current(Thread::new_(mine, quon::None)).is_some());
  });
}

TEST(ThreadName, InteriorNulPanicsForShortAndLongNames) {
  quon::test::PanicCapture cap;
  // The length is passed by hand because a C string would end at the zero. NulError carries the
  // index of that zero, 2, and then all 7 bytes, the zero included.
  EXPECT_EQ(cap.caught_text([] {
              Thread t = Thread::new_(quon::std::thread::ThreadId{99}, quon::Str{"ab\0defg", 7});
            }),
            "thread name may not contain interior null bytes: NulError(2, [97, 98, 0, 100, 101, 102, 103])");
  // Seventeen letters, a to q, stand before the zero, so the index is 17. The first 60 characters
  // of the message end right after that number, which leaves the byte list out of the comparison.
  EXPECT_EQ(cap.caught_text([] {
              Thread t = Thread::new_(quon::std::thread::ThreadId{99},
                                      quon::Str{"abcdefghijklmnopq\0st", 20});
            }).substr(0, 60),
            "thread name may not contain interior null bytes: NulError(17");
}

TEST(Park, TokenBeforeParkIsConsumedOnceAndZeroTimeoutLeavesEmpty) {
  on_fresh_thread([] {
    Thread me = qthread::current::current();
    me.unpark();
    me.unpark();  // tokens do not accumulate
    // Returns at once; a token that was not there would leave it asleep for good.
    quon::test::watchdog("park with a token", 60, [] { qthread::park(); });
    auto t0 = std::chrono::steady_clock::now();
    qthread::park_timeout(Duration::from_millis(30));  // no token left: waits
    EXPECT_GE(elapsed_ms(t0), 29);
    qthread::park_timeout(Duration::zero());
    // A park that ends by timeout must also take back its own mark; the state is read directly
    // because a leftover would not show in the return.
    EXPECT_EQ(me.ptr_->inner.parker.load(), qthread::thread::PARKER_EMPTY);
  });
}

TEST(Park, UnparkFromAnotherThreadWakesTheParkedOne) {
  quon::test::stress("park and unpark hand-over", [] {
    // Repeated so that the unpark can land before the other thread parks as well as while it
    // sleeps.
    for (int round = 0; round < 200; ++round) {
      std::atomic<quon::std::thread::thread::ArcInner*> handle{nullptr};
      std::atomic<bool> go{false};
      std::thread parked([&] {
        Thread me = qthread::current::current();
        // An extra reference for the test's thread. Once go is set the parked thread may leave
        // without parking and drop its own handle, while unpark_inner still works on the same
        // block.
        Thread::acquire(me.ptr_);
        handle = me.ptr_;
        while (!go.load()) qthread::park();
      });
      while (handle.load() == nullptr) std::this_thread::yield();
      // The flag goes first. With the order reversed, the thread could use up the token, still
      // read false and park again with nobody left to wake it.
      go = true;
      Thread::unpark_inner(&handle.load()->inner);
      parked.join();
      Thread::release(handle.load());
    }
  });
}

TEST(Park, PlainDataHandedOverByUnparkAndParkAlone) {
  // Each side writes plain memory, unparks the other and parks for the answer: the park
  // that takes a token must see everything written before the unpark that left it (the
  // DRD run of scripts/races.sh checks the ordering, this the protocol).
  quon::test::stress("park and unpark carry plain data", [] {
    constexpr int ROUNDS = 2000, WORDS = 8;
    int message[WORDS] = {};
    // No round has the number -1, so a reply read before the first answer was written fails the
    // check.
    int reply = -1;
    std::atomic<quon::std::thread::thread::ArcInner*> handles[2] = {nullptr, nullptr};
    auto player = [&](int me) {
      Thread self = qthread::current::current();
      // Keeps this player's block alive for the other side: a player can take the last token and
      // finish while the other is still inside unpark_inner.
      Thread::acquire(self.ptr_);
      handles[me] = self.ptr_;
      while (handles[1 - me].load() == nullptr) std::this_thread::yield();
      quon::std::thread::thread::Inner* other = &handles[1 - me].load()->inner;
      for (int i = 0; i < ROUNDS; ++i) {
        if (me == 0) {
          // Each word differs in every round: round 3 writes 24 to 31, so a word left from round 2
          // (16 to 23) is noticed.
          for (int w = 0; w < WORDS; ++w) message[w] = i * WORDS + w;
          Thread::unpark_inner(other);
          // A single park without a loop around it: one unpark answers one park, and a return
          // without a token would show up as an old reply.
          qthread::park();
          ASSERT_EQ(reply, i);
        } else {
          qthread::park();
          for (int w = 0; w < WORDS; ++w) ASSERT_EQ(message[w], i * WORDS + w) << i;
          reply = i;
          Thread::unpark_inner(other);
        }
      }
    };
    std::thread a(player, 0), b(player, 1);
    a.join();
    b.join();
    for (auto& h : handles) Thread::release(h.load());
  });
}

TEST(Sleep, ZeroAndDeadlinesInThePastReturnAtOnceOthersWaitLongEnough) {
  // A deadline two minutes back: a wrong sign would sleep those two minutes, which the
  // watchdog reports (rather than a bound on how fast this machine is). The monotonic clock
  // starts near boot, so the deadline must not lie before its start.
  timespec mono{};
  clock_gettime(CLOCK_MONOTONIC, &mono);
  quon::test::watchdog("sleeps that should not wait", 60, [&] {
    qthread::sleep(Duration::zero());
    // Ten seconds more than the 120 subtracted below, as a margin.
    if (mono.tv_sec > 130)
      qthread::sleep_until(quon::std::time::Instant::now() - Duration::from_secs(120));
  });
  if (mono.tv_sec <= 130)
    std::printf("a deadline in the past not tried: the monotonic clock is only %ld s old\n",
                long(mono.tv_sec));
  auto t0 = std::chrono::steady_clock::now();
  qthread::sleep(Duration::from_millis(20));
  EXPECT_GE(elapsed_ms(t0), 19);
  t0 = std::chrono::steady_clock::now();
  // t0 is taken before the deadline is computed, so the measured time covers the whole 20 ms.
  qthread::sleep_until(quon::std::time::Instant::now() + Duration::from_millis(20));
  EXPECT_GE(elapsed_ms(t0), 19);
  qthread::sleep_ms(1);
  qthread::yield_now();
}

TEST(ThreadDebug, ShowsIdAndName) {
  Thread t = Thread::new_(quon::std::thread::ThreadId{42}, quon::Str::lit("io"));
  Thread u = Thread::new_(quon::std::thread::ThreadId{43}, quon::None);
  Thread quoted = Thread::new_(quon::std::thread::ThreadId{44}, quon::Str::lit("a\"b"));
  auto render = [](const Thread& th, bool pretty = false) {
    // Collects the formatter's output. Str carries a length, so the bytes are appended by count
    // and not up to a terminator.
    struct Sink {
      std::string out;
      quon::core::fmt::Result write_str(quon::Str s) {
        out.append(s.ptr, s.len);
        return quon::core::fmt::Result::Ok;
      }
    } sink;
    quon::core::fmt::Formatter f(quon::core::fmt::as_write(sink));
    // The alternate flag selects the layout over several lines; without it the same call writes
    // one line.
    if (pretty) f.options.flags |= quon::core::fmt::flags::ALTERNATE;
    (void)qthread::thread::debug_thread(&th, &f);
    return sink.out;
  };
  EXPECT_EQ(render(t), "Thread { id: ThreadId(42), name: Some(\"io\"), .. }");
  EXPECT_EQ(render(u), "Thread { id: ThreadId(43), name: None, .. }");
  EXPECT_EQ(render(quoted), "Thread { id: ThreadId(44), name: Some(\"a\\\"b\"), .. }");
  // Each nesting level indents by four more spaces and each field ends in a comma, but the closing
  // ".." takes none.
  EXPECT_EQ(render(t, true),
            "Thread {\n    id: ThreadId(\n        42,\n    ),\n    name: Some(\n        \"io\",\n"
            "    ),\n    ..\n}");
}
