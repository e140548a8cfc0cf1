#include "std/sys/backtrace.h"

#include <atomic>

#include "core/panicking.h"
#include "std/sys/pal/unix/os.h"
#include "std/sys/pal/unix/unwind.h"
#include "std/sys/sync/mutex/futex.h"

namespace quon::std::sys::backtrace {

namespace {

constinit sync::mutex::futex::Mutex LOCK;
// The holder's identity (its errno address, which needs no allocation), 0 when free. Only
// the holder itself can find its own identity here, so relaxed accesses are enough.
constinit ::std::atomic<usize> HOLDER{0};

usize me() { return reinterpret_cast<usize>(pal::unix::os::errno_location()); }

namespace unwind = pal::unix::unwind;

struct WalkState {
  bool (*visit)(void* ctx, const RawFrame& frame);
  void* ctx;
};

// Unwinding out of the visitor would run into the unwinder's own frames: a panic that
// tries becomes a second one that cannot unwind, which ends the process.
struct AbortOnUnwind {
  bool finished = false;
  ~AbortOnUnwind() {
    if (!finished) core::panicking::panic_nounwind("cannot panic during the backtrace function"_s);
  }
};

unwind::ReasonCode trace(unwind::UnwindContext* context, void* data) {
  auto* state = static_cast<WalkState*>(data);
  usize ip = _Unwind_GetIP(context);
  RawFrame frame{ip, _Unwind_GetCFA(context),
                 reinterpret_cast<usize>(_Unwind_FindEnclosingFunction(reinterpret_cast<void*>(ip)))};
  AbortOnUnwind guard;
  bool go_on = state->visit(state->ctx, frame);
  guard.finished = true;
  // 9 is the unwinder's "failure": the only way to make it stop early.
  return go_on ? unwind::NO_REASON : static_cast<unwind::ReasonCode>(9);
}

}  // namespace

BacktraceLock::~BacktraceLock() {
  if (!owns_) return;
  HOLDER.store(0, ::std::memory_order_relaxed);
  LOCK.unlock();
}

BacktraceLock lock() {
  usize self = me();
  if (HOLDER.load(::std::memory_order_relaxed) == self) return BacktraceLock{false};
  LOCK.lock();
  HOLDER.store(self, ::std::memory_order_relaxed);
  return BacktraceLock{true};
}

void walk(bool (*visit)(void* ctx, const RawFrame& frame), void* ctx) {
  WalkState state{visit, ctx};
  (void)_Unwind_Backtrace(trace, &state);
}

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
