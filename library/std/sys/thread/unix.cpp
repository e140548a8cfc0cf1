#include "std/sys/thread/unix.h"

#include <sched.h>
#include <sys/syscall.h>
#include <errno.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "std/sys/pal/unix/weak.h"

namespace quon::std::sys::thread::unix {

namespace {
constexpr long SYS_GETTID = 224;
static_assert(SYS_GETTID == SYS_gettid);

// Present in glibc 2.30 and later.
constinit pal::unix::weak::Weak<pid_t() noexcept> GETTID{"gettid", "GLIBC_2.30"};
}  // namespace

u64 current_os_id() {
  auto* entry = GETTID.get();
  i32 tid = (entry != nullptr) ? i32(entry()) : i32(syscall(SYS_GETTID));
  return u64(i64(tid));
}

u64 current_os_id_by_syscall() { return u64(i64(i32(syscall(SYS_GETTID)))); }

void yield_now() { ::sched_yield(); }

i32 nanosleep(i32* secs, i32* nanos) {
  struct timespec ts{time_t(*secs), long(*nanos)};
  if (::nanosleep(&ts, &ts) == 0) return 0;
  i32 e = errno;
  *secs = i32(ts.tv_sec);
  *nanos = i32(ts.tv_nsec);
  return e;
}

i32 clock_nanosleep_monotonic_until(i32 secs, i32 nanos) {
  struct timespec ts{time_t(secs), long(nanos)};
  return ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

}  // namespace quon::std::sys::thread::unix
