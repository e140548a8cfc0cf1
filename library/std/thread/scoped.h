// Scoped threads: threads that may borrow from the frame that starts them, because the
// scope joins every one of them before it returns.
//
// `scope(f)` calls `f` with a `Scope`; threads spawned through it (`Scope::spawn`, or
// `Builder::spawn_scoped`) are counted in the scope's shared `ScopeData`. When `f` has
// returned (or panicked), the scope's thread parks until the count is 0: the last thread to
// finish unparks it. A scoped thread that ended in a panic which no join collected (its
// handle was dropped) sets `a_thread_panicked`; the scope then panics "a scoped thread
// panicked", after all threads have ended. A panic of `f` itself is raised again instead.
// Handles of the scope's threads must not outlive the call of `f`.
//
//   int total = 0;
//   std::thread::scoped::scope([&](const Scope& s) {
//     s.spawn([&] { total += 1; });    // may borrow `total`
//   });                                // every thread has ended here
#pragma once

#include <atomic>
#include <type_traits>

#include "alloc/sync.h"
#include "core/export.h"
#include "core/fmt/formatter.h"
#include "core/types.h"
#include "std/io/error.h"
#include "std/panic.h"
#include "std/thread.h"
#include "std/thread/thread.h"

namespace quon::std::thread::scoped {

struct ScopeData {
  Thread main_thread;  // the thread that opened the scope
  ::std::atomic<usize> num_running_threads;
  ::std::atomic<bool> a_thread_panicked;

  explicit ScopeData(Thread main) : main_thread(static_cast<Thread&&>(main)), num_running_threads(0),
                                    a_thread_panicked(false) {}

  // Counts a thread about to start; more than the signed maximum running panics "too many
  // running threads in thread scope".
  QUON_EXPORT void increment_num_running_threads();
  // Counts a thread as done (`panicked`: with an uncollected panic); the last one unparks
  // `main_thread`.
  void decrement_num_running_threads(bool panicked);
  [[noreturn, gnu::cold]] static void overflow();
};

template <class T>
class ScopedJoinHandle {
 public:
  explicit ScopedJoinHandle(JoinInner<T> inner) : inner_(static_cast<JoinInner<T>&&>(inner)) {}
  ScopedJoinHandle(ScopedJoinHandle&&) = default;

  // Waits for the thread; its value, or its panic's payload (which the scope then does not
  // count as uncollected).
  ThreadResult<T> join() && { return static_cast<JoinInner<T>&&>(inner_).join(); }
  const Thread& thread() const { return inner_.thread; }
  bool is_finished() const { return inner_.packet.strong_count() == 1; }

 private:
  JoinInner<T> inner_;
};

class Scope {
 public:
  // A scope of the calling thread, with no threads yet.
  QUON_EXPORT static Scope new_();
  Scope(Scope&&) = default;
  Scope(const Scope&) = delete;

  // Spawns a thread of this scope; a failure panics "failed to spawn thread: <error>".
  template <class F>
  ScopedJoinHandle<SpawnResult<F>> spawn(F f) const {
    io::Result<ScopedJoinHandle<SpawnResult<F>>> r = spawn_with(Builder::new_(), static_cast<F&&>(f));
    if (r.is_err()) spawn_failed(&r.err());
    return static_cast<ScopedJoinHandle<SpawnResult<F>>&&>(r.value());
  }

  // The builder form (`Builder::spawn_scoped`): the creation error is returned.
  template <class F>
  io::Result<ScopedJoinHandle<SpawnResult<F>>> spawn_with(Builder b, F f) const {
    using T = SpawnResult<F>;
    (*data_).increment_num_running_threads();
    io::Result<JoinInner<T>> inner =
        static_cast<Builder&&>(b).spawn_unchecked_inner(static_cast<F&&>(f), data_.clone().into_raw());
    if (inner.is_err()) return Err(static_cast<io::Error&&>(inner.err()));
    return Ok(ScopedJoinHandle<T>(static_cast<JoinInner<T>&&>(inner.value())));
  }

  // Parks until every thread of the scope has ended.
  QUON_EXPORT void wait_for_threads() const;
  bool a_thread_panicked() const { return (*data_).a_thread_panicked.load(::std::memory_order_relaxed); }

  alloc::Arc<ScopeData> data_;

 private:
  explicit Scope(alloc::Arc<ScopeData> d) : data_(static_cast<alloc::Arc<ScopeData>&&>(d)) {}
};

// Scope { num_running_threads: 0, a_thread_panicked: false, main_thread: Thread { .. }, .. }
QUON_EXPORT core::fmt::Result debug_scope(const void* scope /* Scope* */, core::fmt::Formatter* f);

// The panic "a scoped thread panicked".
[[noreturn, gnu::cold]] QUON_EXPORT void scoped_thread_panicked();

// Runs `f(scope)` and joins every thread spawned in the scope before returning f's value.
template <class F>
auto scope(F f) {
  Scope s = Scope::new_();
  auto result = panic::catch_unwind([&] { return f(static_cast<const Scope&>(s)); });
  s.wait_for_threads();
  if (result.is_err()) panic::resume_unwind(static_cast<AnyBox&&>(result.err()));
  if (s.a_thread_panicked()) scoped_thread_panicked();
  if constexpr (!::std::is_void_v<decltype(f(static_cast<const Scope&>(s)))>)
    return static_cast<decltype(f(static_cast<const Scope&>(s)))&&>(result.value());
}

}  // namespace quon::std::thread::scoped
