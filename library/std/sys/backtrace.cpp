#include "std/sys/backtrace.h"

namespace quon::std::sys::backtrace {

namespace {
constinit sync::mutex::futex::Mutex LOCK;
}

BacktraceLock::BacktraceLock() : held_(LOCK) {}

BacktraceLock lock() { return BacktraceLock{}; }

void __quon_end_short_backtrace(void (*f)(void* data), void* data) {
  f(data);
  // Keeps the call from becoming a tail call, so this frame stays on the stack.
  asm volatile("" ::: "memory");
}

void __quon_begin_short_backtrace(void (*f)(void* data), void* data) {
  f(data);
  asm volatile("" ::: "memory");
}

}  // namespace quon::std::sys::backtrace
