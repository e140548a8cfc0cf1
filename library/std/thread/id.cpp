#include "std/thread/id.h"

#include "core/panic/location.h"
#include "core/panicking.h"

namespace quon::std::thread {

// On i686 a 64-bit atomic must compile to cmpxchg8b, not to a lock: identifiers are
// assigned in places (lock acquisition, start-up) that must not block.
static_assert(::std::atomic<u64>::is_always_lock_free);

constinit ::std::atomic<u64> THREAD_ID_COUNTER{0};

namespace {
constexpr Str EXHAUSTED_MESSAGE = "failed to generate unique thread ID: bitspace exhausted"_s;
}

void ThreadId::exhausted() {
  core::panicking::panic(EXHAUSTED_MESSAGE, QUON_HERE);
}

ThreadId ThreadId::new_() {
  u64 last = THREAD_ID_COUNTER.load(::std::memory_order_relaxed);
  for (;;) {
    if (last == ~u64(0)) exhausted();
    if (THREAD_ID_COUNTER.compare_exchange_weak(last, last + 1, ::std::memory_order_relaxed,
                                                ::std::memory_order_relaxed))
      return ThreadId{last + 1};
  }
}

}  // namespace quon::std::thread
