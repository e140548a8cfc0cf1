#include "std/sys/pal/unix/futex.h"

#include <errno.h>
#include <limits.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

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

bool futex_wait(const ::std::atomic<u32>* word, u32 expected) {
  for (;;) {
    if (word->load(::std::memory_order_relaxed) != expected) return true;
    long r = ::syscall(SYS_futex, addr(word), WAIT_BITSET_PRIVATE, expected, nullptr, nullptr,
                       FUTEX_BITSET_MATCH_ANY);
    if (r >= 0) return true;
    if (errno == EINTR) continue;
    // EAGAIN: the value had already changed; anything else: let the caller re-check.
    return true;
  }
}

bool futex_wake(const ::std::atomic<u32>* word) {
  return ::syscall(SYS_futex, addr(word), WAKE_PRIVATE, 1) > 0;
}

void futex_wake_all(const ::std::atomic<u32>* word) {
  (void)::syscall(SYS_futex, addr(word), WAKE_PRIVATE, INT_MAX);
}

}  // namespace quon::std::sys::pal::unix::futex
