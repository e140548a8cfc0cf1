#include "std/sys/backtrace.h"

#include "std/sys/sched.h"

namespace quon::std::sys::backtrace {

namespace {
constinit ::std::atomic<bool> LOCKED{false};
}

BacktraceLock lock() {
  while (LOCKED.exchange(true, ::std::memory_order_acquire)) {
    while (LOCKED.load(::std::memory_order_relaxed)) sched::yield_now();
  }
  return BacktraceLock{};
}

BacktraceLock::~BacktraceLock() { LOCKED.store(false, ::std::memory_order_release); }

void __quon_end_short_backtrace(void (*f)(void* data), void* data) {
  f(data);
  // Keeps the call from becoming a tail call, so this frame stays on the stack.
  asm volatile("" ::: "memory");
}

}  // namespace quon::std::sys::backtrace
