// `Barrier`: makes a fixed number of threads meet. Each `wait` blocks until that many
// threads have called it in the current generation; then all return, exactly one of them
// as the leader, and the barrier is ready for the next generation. A barrier for 0 or 1
// threads returns at once with every caller the leader. Debug: "Barrier { .. }"; the
// result: "BarrierWaitResult { is_leader: true }".
//
//   Barrier b(4);                     // in each of the four threads:
//   if (b.wait().is_leader) ...;
#pragma once

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"
#include "std/sys/sync/condvar/futex.h"
#include "std/sys/sync/mutex/futex.h"

namespace quon::std::sync::barrier {

struct BarrierWaitResult {
  bool is_leader;
};

class Barrier {
 public:
  constexpr explicit Barrier(usize n) : num_threads(n) {}
  Barrier(const Barrier&) = delete;
  Barrier& operator=(const Barrier&) = delete;

  QUON_EXPORT BarrierWaitResult wait();

  sys::sync::mutex::futex::Mutex lock;
  u32 count = 0;
  u32 generation_id = 0;
  sys::sync::condvar::futex::Condvar cvar;
  usize num_threads;
};
static_assert(sizeof(Barrier) == 20);

QUON_EXPORT core::fmt::Result debug_barrier(const void* b, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_barrier_wait_result(const void* r, core::fmt::Formatter* f);

}  // namespace quon::std::sync::barrier

namespace quon::std::sync {
using barrier::Barrier;
using barrier::BarrierWaitResult;
}  // namespace quon::std::sync
