// The estimate under a known affinity: a thread of the test narrows its own CPU set to the
// first 1, 2 or 4 CPUs it is allowed (whatever this machine has) and the estimate must be
// that count, capped by the quota. The machine's own CPU count is never assumed.
#include "std/thread/available_parallelism.h"

#include <gtest/gtest.h>
#include <errno.h>
#include <sched.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "std/sys/thread/unix/cgroups.h"

namespace {

using quon::usize;
namespace thr = quon::std::thread;
namespace cg = quon::std::sys::thread::unix::cgroups;

// The CPUs the calling thread may run on, in order.
::std::vector<int> allowed_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  ::std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int i = 0; i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &set)) cpus.push_back(i);
  return cpus;
}

usize expect_ok(quon::std::io::Result<usize> r) {
  EXPECT_TRUE(r.is_ok());
  return r.is_ok() ? r.value() : 0;
}

TEST(AvailableParallelism, AffinityCountCappedByTheQuota) {
  const ::std::vector<int> cpus = allowed_cpus();
  if (cpus.empty()) GTEST_SKIP() << "sched_getaffinity gave no CPUs for this thread";
  bool ran = false;
  for (usize want : {1u, 2u, 4u}) {
    if (cpus.size() < want) {
      ::std::printf("note: the case of %zu CPUs is skipped: this thread may use only %zu\n", want,
                    cpus.size());
      continue;
    }
    ran = true;
    SCOPED_TRACE("CPUs in the set: " + ::std::to_string(want));
    // Affinity belongs to the thread, so a thread of its own narrows it and leaves the
    // test's thread as it was.
    int set_error = 0;
    ::std::thread([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (usize i = 0; i < want; ++i) CPU_SET(cpus[i], &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) {
        set_error = errno;
        return;
      }
      EXPECT_EQ(expect_ok(thr::detail::parallelism_within(cg::QUOTA_UNKNOWN)), want);
      EXPECT_EQ(expect_ok(thr::detail::parallelism_within(2)), want < 2 ? want : 2u);
      EXPECT_EQ(expect_ok(thr::detail::parallelism_within(1)), 1u);
      // The whole call: this machine's quota (raised to 1) over the same set.
      usize quota = cg::quota();
      if (quota == 0) quota = 1;
      EXPECT_EQ(expect_ok(thr::available_parallelism()), want < quota ? want : quota);
    }).join();
    if (set_error != 0) GTEST_SKIP() << "this thread may not narrow its CPU set (errno " << set_error << ")";
  }
  EXPECT_TRUE(ran);
}

}  // namespace
