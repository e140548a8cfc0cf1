// The reader-writer lock around the panic hook: any number of panicking threads run the
// hook at once under the read side; replacing the hook takes the write side.
//
// One 32-bit word: bit 31 is held by a writer, the low bits count readers. Waiters spin
// with a yielding back-off; the lock is taken rarely and held briefly, and a waiting
// writer stops new readers from entering (bit 30), so hook replacement cannot starve.
//
//   HOOK_LOCK.read();  run_hook();  HOOK_LOCK.read_unlock();
#pragma once

#include <atomic>

#include "core/types.h"

namespace quon::std::panicking::hook_lock {

class RwLock {
 public:
  constexpr RwLock() = default;
  void read();
  void read_unlock();
  void write();
  void write_unlock();

 private:
  ::std::atomic<u32> state_{0};
};

}  // namespace quon::std::panicking::hook_lock
