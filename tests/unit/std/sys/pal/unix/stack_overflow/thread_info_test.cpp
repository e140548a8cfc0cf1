// The record map from many threads: each thread sees exactly its own record, through
// inserts into the middle of the map, replacements and removals by others.
#include "std/sys/pal/unix/stack_overflow/thread_info.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

namespace {

namespace ti = quon::std::sys::pal::unix::stack_overflow::thread_info;
using quon::Option;
using quon::String;
using quon::usize;

constexpr int THREADS = 16;

struct Worker {
  int index;
  pthread_barrier_t* barrier;
  bool saw_own_first = false;
  bool saw_replacement = false;
  bool gone_after_delete = false;
};

// What the calling thread's record says, as "start end name" ("none" without a record).
std::string own_record() {
  std::string out = "none";
  ti::with_current_info([&](const ti::ThreadInfo* info) {
    if (info == nullptr) return;
    out = std::to_string(info->guard_page_range.start) + " " +
          std::to_string(info->guard_page_range.end) + " ";
    if (info->thread_name.is_some()) out.append(info->thread_name->as_str().ptr,
                                                info->thread_name->as_str().len);
    else out += "-";
  });
  return out;
}

// Reads and writes never overlap: a writer that finds the spin lock taken by another
// thread sleeps for good (only an overflowing thread, about to abort, is expected there),
// so every phase is closed by a barrier.
void* work(void* p) {
  auto* w = static_cast<Worker*>(p);
  usize base = usize(w->index) * 0x10000;
  std::string name = "w" + std::to_string(w->index);
  auto record = [](usize start, usize end, const std::string& n) {
    return std::to_string(start) + " " + std::to_string(end) + " " + n;
  };
  bool odd = w->index % 2 == 1;
  ti::set_current_info(ti::GuardRange{base, base + 0x1000},
                       Option<String>(String::from(quon::Str{name.data(), name.size()})));
  pthread_barrier_wait(w->barrier);
  w->saw_own_first = own_record() == record(base, base + 0x1000, name);
  pthread_barrier_wait(w->barrier);
  // Odd threads replace theirs (the old name is dropped), even ones leave.
  if (odd) ti::set_current_info(ti::GuardRange{base + 1, base + 2}, quon::core::option::None);
  else ti::delete_current_info();
  pthread_barrier_wait(w->barrier);
  if (odd) w->saw_replacement = own_record() == record(base + 1, base + 2, "-");
  pthread_barrier_wait(w->barrier);
  if (odd) ti::delete_current_info();
  pthread_barrier_wait(w->barrier);
  w->gone_after_delete = own_record() == "none";
  return nullptr;
}

}  // namespace

TEST(ThreadInfo, EachThreadSeesItsOwnRecord) {
  usize before = ti::record_count();
  pthread_barrier_t barrier;
  pthread_barrier_init(&barrier, nullptr, THREADS);
  Worker workers[THREADS];
  pthread_t threads[THREADS];
  for (int i = 0; i < THREADS; ++i) {
    // Indices interleaved, so that records go into the middle of the map too.
    workers[i].index = (i * 7) % THREADS;
    workers[i].barrier = &barrier;
    ASSERT_EQ(pthread_create(&threads[i], nullptr, work, &workers[i]), 0);
  }
  for (pthread_t t : threads) pthread_join(t, nullptr);
  pthread_barrier_destroy(&barrier);
  for (const Worker& w : workers) {
    EXPECT_TRUE(w.saw_own_first) << w.index;
    if (w.index % 2 == 1) {
      EXPECT_TRUE(w.saw_replacement) << w.index;
    }
    EXPECT_TRUE(w.gone_after_delete) << w.index;
  }
  EXPECT_EQ(ti::record_count(), before);
  EXPECT_EQ(own_record(), "none");  // this thread never had one
}
