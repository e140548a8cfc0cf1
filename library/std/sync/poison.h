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
#include <type_traits>

#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/option.h"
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

// Why a `try_lock`/`try_read`/`try_write` did not hand out a clean guard.
enum class TryLockError : u8 {
  Poisoned,    // the lock is held now, but a holder panicked: the guard is still there
  WouldBlock,  // another holder has it; nothing was taken
};

// Display: "poisoned lock: a holder panicked while holding it" / "try_lock failed because
// the operation would block". Debug: "Poisoned(..)" / "WouldBlock".
QUON_EXPORT core::fmt::Result display_try_lock_error(const void* e, core::fmt::Formatter* f);
QUON_EXPORT core::fmt::Result debug_try_lock_error(const void* e, core::fmt::Formatter* f);

// The outcome of a non-blocking lock: a guard (clean or poisoned) or nothing. The guard
// lives inside the result and is released with it, so the lock is held exactly as long as
// the result is in scope.
//
//   TryLockResult<MutexGuard<int>> r = m.try_lock();
//   if (MutexGuard<int>* g = r.guard()) **g += 1;
//   else ... r.err() == TryLockError::WouldBlock
template <class G>
class [[nodiscard]] TryLockResult {
 public:
  // `make(void*)` builds the guard at the given address; it runs only when `locked`.
  template <class Make>
  TryLockResult(bool locked, Make make) : held_(locked) {
    if (!locked) return;
    make(static_cast<void*>(&guard_));
    if constexpr (requires(const G& g) { g.is_poisoned(); }) poisoned_ = guard_.is_poisoned();
  }
  TryLockResult(const TryLockResult&) = delete;
  TryLockResult& operator=(const TryLockResult&) = delete;
  ~TryLockResult() {
    if (held_) guard_.~G();
  }

  // A clean guard: taken, and not poisoned.
  bool is_ok() const { return held_ && !poisoned_; }
  // The guard when the lock was taken (poisoned or not), else null.
  G* guard() { return held_ ? &guard_ : nullptr; }
  Option<TryLockError> err() const {
    if (!held_) return Option<TryLockError>(TryLockError::WouldBlock);
    if (poisoned_) return Option<TryLockError>(TryLockError::Poisoned);
    return None;
  }

 private:
  bool held_;
  bool poisoned_ = false;
  union {
    G guard_;
  };
};

}  // namespace quon::std::sync::poison
