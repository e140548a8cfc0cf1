#include "std/panicking/panic_count.h"

namespace quon::std::panicking::panic_count {

constinit ::std::atomic<u32> GLOBAL_PANIC_COUNT{0};

namespace {

struct LocalPanicCount {
  u32 count;
  bool in_panic_hook;
};

// Trivially destructible, so the thread needs no destructor registration for it.
constinit thread_local LocalPanicCount LOCAL_PANIC_COUNT{0, false};

}  // namespace

Option<MustAbort> increase(bool run_panic_hook) {
  u32 before = GLOBAL_PANIC_COUNT.fetch_add(1, ::std::memory_order_seq_cst);
  // Both counts rise whatever the verdict: `resume_unwind` unwinds even with one, and the
  // catch that ends its exception lowers both.
  LocalPanicCount& local = LOCAL_PANIC_COUNT;
  local.count += 1;
  if ((before & ALWAYS_ABORT_FLAG) != 0) return MustAbort::AlwaysAbort;
  if (local.in_panic_hook) return MustAbort::PanicInHook;
  local.in_panic_hook = run_panic_hook;
  return None;
}

void finished_panic_hook() { LOCAL_PANIC_COUNT.in_panic_hook = false; }

void decrease() {
  GLOBAL_PANIC_COUNT.fetch_sub(1, ::std::memory_order_seq_cst);
  LOCAL_PANIC_COUNT.count -= 1;
}

usize get_count() { return LOCAL_PANIC_COUNT.count; }

bool is_zero_slow_path() { return LOCAL_PANIC_COUNT.count == 0; }

}  // namespace quon::std::panicking::panic_count
