// Poisoning: the flag a user-facing lock carries so that a thread which panicked while
// holding it tells later holders that the protected value may be half-updated. The flag
// is set once when a guard goes away while its thread is panicking (and was not already
// panicking when it locked); the lock never clears it. Poisoning blocks nothing: the
// guard is handed out either way and says whether the lock was poisoned. "Panicking" is
// the library's panic count, the same one `catch_unwind` lowers.
//
//   PoisonGuard g = flag.guard();          // after taking the raw lock
//   ...                                   // on release: flag.done(g);
#pragma once

#include <atomic>

#include "core/types.h"
#include "std/panicking/panic_count.h"

namespace quon::std::sync::poison {

inline bool thread_is_panicking() { return !panicking::panic_count::count_is_zero(); }

// What a guard remembers: whether its thread was already panicking when it locked.
struct PoisonGuard {
  bool panicking;
};

struct Flag {
  ::std::atomic<bool> failed{false};

  bool get() const { return failed.load(::std::memory_order_relaxed); }
  void clear() { failed.store(false, ::std::memory_order_relaxed); }
  PoisonGuard guard() const { return PoisonGuard{thread_is_panicking()}; }
  void done(const PoisonGuard& g) {
    if (!g.panicking && thread_is_panicking()) failed.store(true, ::std::memory_order_relaxed);
  }
};
static_assert(sizeof(Flag) == 1);

}  // namespace quon::std::sync::poison
