#include "std/sys/pal/unix/futex.h"

#include <errno.h>
#include <limits.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "std/sys/pal/unix/time.h"

namespace quon::std::sys::pal::unix::futex {

namespace {
static_assert(sizeof(::std::atomic<u32>) == 4);

constexpr int WAIT_BITSET_PRIVATE = FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG;  // 0x89
constexpr int WAKE_PRIVATE = FUTEX_WAKE | FUTEX_PRIVATE_FLAG;                // 0x81
static_assert(WAIT_BITSET_PRIVATE == 0x89 && WAKE_PRIVATE == 0x81 && SYS_futex == 240);

u32* addr(const ::std::atomic<u32>* word) {
  return reinterpret_cast<u32*>(const_cast<::std::atomic<u32>*>(word));
}
}  // namespace

namespace {

// The absolute monotonic deadline in the kernel's record (32-bit seconds on this target),
// or nothing when it does not fit.
bool deadline_after(core::time::Duration timeout, struct timespec* out) {
  using time::Timespec;
  Option<Timespec> at = Timespec::now(time::MONOTONIC).checked_add_duration(timeout);
  if (at.is_none()) return false;
  if (at->tv_sec > i64(INT_MAX) || at->tv_sec < i64(INT_MIN)) return false;
  out->tv_sec = time_t(at->tv_sec);
  out->tv_nsec = long(at->tv_nsec);
  return true;
}

// Without a realtime flag, FUTEX_WAIT_BITSET measures an absolute deadline on the
// monotonic clock.
bool wait_until(const ::std::atomic<u32>* word, u32 expected, const struct timespec* deadline) {
  for (;;) {
    if (word->load(::std::memory_order_relaxed) != expected) return true;
    long r = ::syscall(SYS_futex, addr(word), WAIT_BITSET_PRIVATE, expected, deadline, nullptr,
                       FUTEX_BITSET_MATCH_ANY);
    if (r >= 0) return true;
    int e = errno;
    if (e == EINTR) continue;  // the deadline is absolute: nothing to recompute
    if (e == ETIMEDOUT) return false;
    // EAGAIN: the value had already changed; anything else: let the caller re-check.
    return true;
  }
}

}  // namespace

bool futex_wait(const ::std::atomic<u32>* word, u32 expected) {
  return wait_until(word, expected, nullptr);
}

bool futex_wait(const ::std::atomic<u32>* word, u32 expected, Option<core::time::Duration> timeout) {
  struct timespec deadline{};
  bool limited = timeout.is_some() && deadline_after(*timeout, &deadline);
  return wait_until(word, expected, limited ? &deadline : nullptr);
}

bool futex_wake(const ::std::atomic<u32>* word) {
  return ::syscall(SYS_futex, addr(word), WAKE_PRIVATE, 1) > 0;
}

void futex_wake_all(const ::std::atomic<u32>* word) {
  (void)::syscall(SYS_futex, addr(word), WAKE_PRIVATE, INT_MAX);
}

}  // namespace quon::std::sys::pal::unix::futex
