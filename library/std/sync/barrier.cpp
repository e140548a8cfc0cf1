/*
 * Counts arrivals under one mutex and parks them on a condition variable until the last arrival
 * advances the generation number.
 */
#include "std/sync/barrier.h"

#include "core/fmt/builders.h"

namespace quon::std::sync::barrier {

BarrierWaitResult Barrier::wait() {
  lock.lock();
  u32 local_gen = generation_id;
  ++count;
  BarrierWaitResult result{true};
  // Waiters test the generation rather than the count, because the count is back at 0 before they
  // wake. With num_threads 3, arrivals 1 and 2 sleep, and the third takes the else branch and
  // stays leader.
  if (count < num_threads) {
    while (local_gen == generation_id) cvar.wait(&lock);
    result.is_leader = false;
  } else {
    count = 0;
    ++generation_id;
    cvar.notify_all();
  }
  lock.unlock();
  return result;
}

core::fmt::Result debug_barrier(const void*, core::fmt::Formatter* f) {
  return f->debug_struct("Barrier"_s).finish_non_exhaustive();
}

core::fmt::Result debug_barrier_wait_result(const void* r, core::fmt::Formatter* f) {
  const bool* is_leader = &static_cast<const BarrierWaitResult*>(r)->is_leader;
  return f->debug_struct_field1_finish("BarrierWaitResult"_s, "is_leader"_s,
                                       core::fmt::debug_ref<core::fmt::debug_bool>(is_leader));
}

}  // namespace quon::std::sync::barrier
