// `ThreadId`: a process-unique 64-bit thread identifier, never 0 and never reused. The
// identifiers come from one process-wide counter that only moves up by compare-and-swap,
// so the first one handed out is 1 and every later one is larger, across all threads.
//
//   ThreadId id = ThreadId::new_();
//   if (id == other) ...;   u64 n = id.as_u64();
#pragma once

#include <atomic>

#include "core/export.h"
#include "core/types.h"

namespace quon::std::thread {

struct ThreadId {
  u64 value;

  // The next identifier; panics "failed to generate unique thread ID: bitspace exhausted"
  // when every 64-bit value has been handed out.
  QUON_EXPORT static ThreadId new_();
  // The exhaustion panic, out of the hot path.
  [[noreturn, gnu::cold]] QUON_EXPORT static void exhausted();

  constexpr u64 as_u64() const { return value; }
  constexpr bool operator==(const ThreadId&) const = default;
};
static_assert(sizeof(ThreadId) == 8);

// The identifier source: the last value handed out (0 before the first).
extern constinit ::std::atomic<u64> THREAD_ID_COUNTER;

}  // namespace quon::std::thread
