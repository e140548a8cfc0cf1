// The futex wrappers of std/sys/pal/unix/futex.h for the x86-64 race build: the same
// operations (the i686 source pins the i386 system-call number and its 32-bit time
// record). Sleeping only; every ordering the locks promise comes from their atomics, which
// is what the race check sees.
#include <limits.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "std/sys/pal/unix/futex.h"

namespace quon::std::sys::pal::unix::futex {

namespace {
u32* addr(const ::std::atomic<u32>* word) {
  return reinterpret_cast<u32*>(const_cast<::std::atomic<u32>*>(word));
}
}  // namespace

bool futex_wait(const ::std::atomic<u32>* word, u32 expected) {
  for (;;) {
    if (word->load(::std::memory_order_relaxed) != expected) return true;
    long r = ::syscall(SYS_futex, addr(word), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, expected,
                       nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
    if (r >= 0 || errno != EINTR) return true;
  }
}

bool futex_wait(const ::std::atomic<u32>* word, u32 expected,
                Option<core::time::Duration> timeout) {
  if (timeout.is_none()) return futex_wait(word, expected);
  // One deadline on the monotonic clock, so an interrupted sleep resumes against it; one
  // past what the record holds waits without limit.
  timespec deadline;
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  u64 nanos = u64(deadline.tv_nsec) + timeout->nanos;
  u64 secs = u64(deadline.tv_sec) + nanos / core::time::NANOS_PER_SEC;
  if (timeout->secs > u64(LONG_MAX) - secs) return futex_wait(word, expected);
  deadline.tv_sec = long(secs + timeout->secs);
  deadline.tv_nsec = long(nanos % core::time::NANOS_PER_SEC);
  for (;;) {
    if (word->load(::std::memory_order_relaxed) != expected) return true;
    long r = ::syscall(SYS_futex, addr(word), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, expected,
                       &deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
    if (r >= 0) return true;
    if (errno == ETIMEDOUT) return false;
    if (errno != EINTR) return true;
  }
}

bool futex_wake(const ::std::atomic<u32>* word) {
  return ::syscall(SYS_futex, addr(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1) > 0;
}

void futex_wake_all(const ::std::atomic<u32>* word) {
  (void)::syscall(SYS_futex, addr(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT_MAX);
}

}  // namespace quon::std::sys::pal::unix::futex
