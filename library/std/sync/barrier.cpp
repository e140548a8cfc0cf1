#include "std/sync/barrier.h"

namespace quon::std::sync::barrier {

BarrierWaitResult Barrier::wait() {
  lock.lock();
  u32 local_gen = generation_id;
  ++count;
  BarrierWaitResult result{true};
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
  return f->write_str("Barrier { .. }"_s);
}

core::fmt::Result debug_barrier_wait_result(const void* r, core::fmt::Formatter* f) {
  return f->write_str(static_cast<const BarrierWaitResult*>(r)->is_leader
                          ? "BarrierWaitResult { is_leader: true }"_s
                          : "BarrierWaitResult { is_leader: false }"_s);
}

}  // namespace quon::std::sync::barrier
