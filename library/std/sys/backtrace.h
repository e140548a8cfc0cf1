// Process-wide backtrace services shared by the panic runtime and stack walking.
//
// `lock()` serialises everything that walks the stack, resolves addresses or prints a
// panic report, so that concurrent panics do not interleave their lines and the
// symbolisation caches see one thread at a time. The lock is the library's futex mutex
// (std/sys/sync/mutex/futex.h) and remembers its holder: a thread that already holds it
// (a panic raised while it walks or resolves) gets a guard that owns nothing instead of
// waiting for itself forever. The guard releases it when it goes out of scope, also when
// a panic unwinds past it.
// `walk` visits the frames of the calling thread's stack, innermost first, through the
// platform unwinder; a panic that tries to unwind out of the visitor ends the process,
// since the unwinder's own frames cannot be unwound through.
// `__quon_end_short_backtrace` runs a function in a frame of its own that is never inlined:
// short backtraces hide every frame above that symbol (the panic machinery).
// `__quon_begin_short_backtrace` is its counterpart at the other end: spawned threads run
// their closure inside it, and short backtraces hide every frame below it (thread start).
//
//   { auto guard = std::sys::backtrace::lock();  ...write the report...  }
//   std::sys::backtrace::__quon_end_short_backtrace(run, &state);
//   std::sys::backtrace::walk([](void*, const RawFrame& f) { return f.ip != 0; }, nullptr);
#pragma once

#include <type_traits>

#include "core/export.h"
#include "core/types.h"

namespace quon::std::sys::backtrace {

class BacktraceLock {
 public:
  BacktraceLock(const BacktraceLock&) = delete;
  BacktraceLock& operator=(const BacktraceLock&) = delete;
  ~BacktraceLock();

  // False for the guard a thread gets when it already held the lock.
  bool owns() const { return owns_; }

 private:
  friend BacktraceLock lock();
  explicit BacktraceLock(bool owns) : owns_(owns) {}
  bool owns_;
};

// Takes the process-wide backtrace lock; the guard releases it.
[[nodiscard]] BacktraceLock lock();

// One frame as the unwinder reports it: the return address (0 for a frame without one),
// the canonical frame address, and the start of the enclosing function (0 when unknown).
struct RawFrame {
  usize ip;
  usize sp;
  usize symbol_address;
};
static_assert(sizeof(RawFrame) == 12 && ::std::is_trivially_copyable_v<RawFrame>);

// Calls visit(ctx, frame) for each frame of this thread's stack, innermost first, until it
// returns false or the stack ends.
void walk(bool (*visit)(void* ctx, const RawFrame& frame), void* ctx);

// Calls f(data) in a frame whose symbol marks the end of the frames a short backtrace hides.
[[gnu::noinline]] QUON_EXPORT void __quon_end_short_backtrace(void (*f)(void* data), void* data);
// Calls f(data) in a frame whose symbol marks where the frames a short backtrace hides begin.
[[gnu::noinline]] QUON_EXPORT void __quon_begin_short_backtrace(void (*f)(void* data), void* data);

}  // namespace quon::std::sys::backtrace
