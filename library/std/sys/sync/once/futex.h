// The one-time cell underneath `std::sync::Once`: one 32-bit futex word whose low two bits
// are the state (3 incomplete, 2 poisoned, 1 running, 0 complete) and whose bit 2 says
// that some thread may be asleep on the word. Exactly one caller moves the word to running
// and runs the initialiser; everyone else sleeps until it is done. An initialiser that
// unwinds leaves the cell poisoned.
//
// The completed check is one acquire load and stays inline; `call` is the cold path.
//
//   if (!once.is_completed()) once.call(false, initialiser);
#pragma once

#include <atomic>

#include "core/dynamic.h"
#include "core/export.h"
#include "core/types.h"
#include "std/sys/sync/annotate.h"

namespace quon::std::sys::sync::once::futex {

inline constexpr u32 COMPLETE = 0;
inline constexpr u32 RUNNING = 1;
inline constexpr u32 POISONED = 2;
inline constexpr u32 INCOMPLETE = 3;
inline constexpr u32 STATE_MASK = 3;
inline constexpr u32 QUEUED = 4;

// What the initialiser of a forced call is told, and what it may change.
struct OnceState {
  bool poisoned;      // the previous run unwound
  u32 set_state_to;   // stored when the run ends; COMPLETE unless the initialiser says otherwise
};

// A borrowed initialiser: `call(self, state)`.
using Initialiser = DynRef<FnVTable<void, OnceState*>>;

class Once {
 public:
  constexpr Once() : state_and_queued(INCOMPLETE) {}

  bool is_completed() const {
    QUON_ATOMIC_WORD(state_and_queued);
    bool done = state_and_queued.load(::std::memory_order_acquire) == COMPLETE;
    if (done) QUON_HAPPENS_AFTER(&state_and_queued);
    return done;
  }

  // Runs `f` unless the cell is complete; waits for a concurrent run. A poisoned cell
  // panics unless `ignore_poisoning`, in which case `f` runs again with `poisoned` set.
  [[gnu::cold]] QUON_EXPORT void call(bool ignore_poisoning, Initialiser f);
  // Blocks until the cell is complete; a poisoned cell panics unless `ignore_poisoning`.
  [[gnu::cold]] void wait(bool ignore_poisoning);

  ::std::atomic<u32> state_and_queued;
};
static_assert(sizeof(Once) == 4);

// Stores the final state and wakes sleepers when it goes out of scope, which also happens
// while an initialiser's panic unwinds through `call` (the state is then still POISONED).
struct CompletionGuard {
  ::std::atomic<u32>* state_and_queued;
  u32 set_state_on_drop_to;
  ~CompletionGuard();
};

}  // namespace quon::std::sys::sync::once::futex
