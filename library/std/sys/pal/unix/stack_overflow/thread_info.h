// Each thread's stack-overflow record (its guard range and name), kept where the SIGSEGV
// handler can read it without allocating and without any lock that is unsafe in a signal
// handler.
//
// Records are keyed by the thread's identity, the address of its `errno` variable: distinct
// for every live thread, constant for its life, and obtainable inside a signal handler
// (thread-local storage is not). Every thread writes and removes only its own record.
//
// Two locks guard the map. Writers take an outer mutex, then the inner spin lock (one word:
// 0 when free, the owner's identity when taken); the handler takes only the spin lock, so
// in the normal case the spin lock is never contended. A writer that finds the spin lock
// held by another thread (which can only be handling an overflow, and will end the process)
// sleeps in `pause()` instead of spinning. The handler gives up after a bounded number of
// attempts rather than hang.
//
//   set_current_info(GuardRange{low - guard, low + guard}, Option<String>(String::from("w"_s)));
//   with_current_info([&](const ThreadInfo* info) { if (info) ...; });   // handler side
//   delete_current_info();
#pragma once

#include <atomic>

#include "alloc/string.h"
#include "core/option.h"
#include "core/types.h"

namespace quon::std::sys::pal::unix::stack_overflow::thread_info {

// Half-open range of addresses [start, end).
struct GuardRange {
  usize start;
  usize end;

  constexpr bool contains(usize address) const { return start <= address && address < end; }
};

struct ThreadInfo {
  GuardRange guard_page_range;
  Option<String> thread_name;
};

// Inserts or replaces the calling thread's record (the previous one is dropped).
void set_current_info(GuardRange guard_page_range, Option<String> thread_name);

// Removes the calling thread's record, if it has one.
void delete_current_info();

// How often the handler tries for the spin lock before it reads on without a record.
inline constexpr u32 HANDLER_LOCK_ATTEMPTS = 10'000'000;

// The handler's read: calls `f(info, context)` with the calling thread's record (null when
// it has none) while holding the spin lock, released afterwards unless `f` does not
// return. Allocates nothing and takes no other lock. If the calling thread holds the spin
// lock itself (the fault hit while it was changing its own record), reports the fatal
// runtime error for that; if the lock stays taken by another thread, writes
// "deadlock in SIGSEGV handler" and calls `f` with null.
void with_current_info_raw(void (*f)(const ThreadInfo* info, void* context), void* context);

template <class F>
void with_current_info(F&& f) {
  with_current_info_raw(
      [](const ThreadInfo* info, void* context) { (*static_cast<F*>(context))(info); }, &f);
}

// Number of records, for tests of record hygiene.
usize record_count();

}  // namespace quon::std::sys::pal::unix::stack_overflow::thread_info
