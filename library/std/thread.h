// Threads: spawning them (`Builder`, `spawn`, `JoinHandle`), and the calling thread's own
// operations: parking on its handle, sleeping, giving up the processor.
//
// Spawning. `Builder` carries an optional name, an optional stack size and whether the
// spawn hooks (std/thread/spawnhook.h) are skipped; `spawn` starts a thread that runs the
// closure once and returns its `JoinHandle`, or the `io::Error` of the native creation
// (std/sys/thread/unix.h). The free `spawn` is the same with a default builder and panics
// "failed to spawn thread: <error Debug>" instead of returning the error. Without a size
// the stack is the process-wide minimum: "QUON_MIN_STACK" (decimal bytes) when it is set and
// parses, otherwise 2 MiB; decided on first use and kept in the exported word
// `Builder::spawn_unchecked_::closure::MIN` (0 before, the size plus 1 after), so later
// changes of the variable are not seen. A value that is not a decimal integer that fits 32
// bits counts as unset (2 MiB); 4294967295 is taken as 4294967294, for the word's sake.
// The C library's minimum still raises any size.
//
// The child runs, in order: it installs its handle as its current thread, names the kernel
// thread (at most 15 bytes), takes over the parent's output capture, then, under one panic
// catch inside the frame that ends short backtraces, runs the closures the parent's spawn
// hooks returned and the closure itself. Its result, or the payload of its panic (a hook
// closure's included: the closure then never runs), goes to a packet shared with the
// handle; `join` waits for the thread and returns that result.
// Dropping a handle without joining detaches the thread.
//
// Only the closure's type is compiled into the caller: the handle, the name, the stack
// size, the capture, the hooks and the native creation are the library's (`spawn_core`).
// `sleep` of zero returns without a system call and longer sleeps are split
// into the kernel's 32-bit-second pieces; `sleep_until` sleeps to an absolute point of
// the monotonic clock. `park` and `park_timeout` must not unwind: should obtaining the
// handle or parking fail that way, the process aborts ("an irrecoverable error occurred
// while synchronizing threads").
//
//   auto h = std::thread::spawn([] { return 6 * 7; });
//   core::Result<int, AnyBox> r = h.join();          // Ok(42), or Err(payload)
//   auto b = Builder::new_().name(String::from("io"_s)).stack_size(1 << 20).spawn(f);
//   std::thread::sleep(Duration::from_millis(10));
//   std::thread::park();          // until some thread unparks this one's handle
//
// `available_parallelism` (std/thread/available_parallelism.h, included here) estimates how
// many threads are worth spawning.
#pragma once

#include <atomic>
#include <type_traits>

#include "alloc/boxed.h"
#include "alloc/string.h"
#include "alloc/sync.h"
#include "core/dynamic.h"
#include "core/export.h"
#include "core/option.h"
#include "core/result.h"
#include "core/time.h"
#include "std/io/error.h"
#include "std/panic.h"
#include "std/sys/backtrace.h"
#include "std/sys/thread/unix.h"
#include "std/thread/available_parallelism.h"
#include "std/thread/thread.h"
#include "std/time.h"

namespace quon::std::thread {

// What a thread ended with: its closure's value (`Unit` for a `void` closure) or the
// payload of its panic.
template <class T>
using ThreadResult = core::result::Result<T, AnyBox>;

// Tells a scope that one of its threads is done (`scoped::ScopeData::decrement_...`) and
// drops the packet's reference to it; `scope` is the raw form of the scope data's `Arc`.
QUON_EXPORT void finish_scoped_packet(void* scope, bool unhandled_panic);

// The result's home, shared by the child (which stores it) and the handle (which takes it
// at join). A scoped thread's packet tells its scope when the last reference goes, and
// whether a panic stayed uncollected.
template <class T>
struct Packet {
  void* scope;  // raw Arc of the scope data, or null
  Option<ThreadResult<T>> result;

  explicit Packet(void* s) : scope(s) {}
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;
  ~Packet() {
    bool unhandled_panic = result.is_some() && (*result).is_err();
    result.reset();
    if (scope != nullptr) finish_scoped_packet(scope, unhandled_panic);
  }
};

// The library's part of a spawn: the native thread and the child's handle.
struct Spawned {
  sys::thread::unix::Thread native;
  Thread thread;
};

// The state a handle owns: the native thread, the child's handle, the result packet.
template <class T>
struct JoinInner {
  sys::thread::unix::Thread native;
  Thread thread;
  alloc::Arc<Packet<T>> packet;

  ThreadResult<T> join() && {
    native.join();
    Option<ThreadResult<T>> taken = (*packet).result.take();
    return static_cast<ThreadResult<T>&&>(*taken);
  }
};

template <class T>
class JoinHandle {
 public:
  explicit JoinHandle(JoinInner<T> inner) : inner_(static_cast<JoinInner<T>&&>(inner)) {}
  JoinHandle(JoinHandle&&) = default;

  // Waits for the thread; its value, or its panic's payload.
  ThreadResult<T> join() && { return static_cast<JoinInner<T>&&>(inner_).join(); }
  const Thread& thread() const { return inner_.thread; }
  // Whether the thread has ended its closure (the result is stored); it may still be
  // finishing its exit.
  bool is_finished() const { return inner_.packet.strong_count() == 1; }

 private:
  JoinInner<T> inner_;
};

// The type a closure's thread ends with: its return type, `Unit` for `void`.
template <class F>
using SpawnResult = ::std::conditional_t<::std::is_void_v<decltype(::std::declval<F&>()())>, Unit,
                                         decltype(::std::declval<F&>()())>;

// The child's part that knows the closure: `call(self, before, before_data)` runs
// `before(before_data)` and then the closure, both inside its catch, and drops the value in
// place.
using UserMainVTable = FnVTable<void, void (*)(void*), void*>;

namespace detail {

// The part of the child's closure that knows F: run `before` (the library's steps that run
// program code: the spawn hooks' closures), then the closure, both under one panic catch
// inside the frame that ends short backtraces; store the outcome, let go of the packet. A
// panic in `before` is the thread's panic: the closure is dropped unrun.
template <class F, class T>
struct UserMain {
  Option<F> f;
  alloc::Arc<Packet<T>> packet;

  static void call_once(void* self, void (*before)(void*), void* before_data) {
    auto* m = static_cast<UserMain*>(self);
    ThreadResult<T> result = panic::catch_unwind([m, before, before_data]() -> T {
      struct Run {
        Option<F> f;
        Option<T> out;
        void (*before)(void*);
        void* before_data;
      } run{m->f.take(), None, before, before_data};
      sys::backtrace::__quon_begin_short_backtrace(
          [](void* d) {
            auto* r = static_cast<Run*>(d);
            r->before(r->before_data);
            if constexpr (::std::is_void_v<decltype((*r->f)())>) {
              (*r->f)();
              r->out.emplace(Unit{});
            } else {
              r->out.emplace((*r->f)());
            }
            r->f.reset();  // the closure's captures go with its run, inside the catch
          },
          &run);
      return static_cast<T&&>(*run.out);
    });
    (*m->packet).result.emplace(static_cast<ThreadResult<T>&&>(result));
    m->~UserMain();
  }
};

}  // namespace detail

class Builder {
 public:
  static Builder new_() { return Builder(); }
  Builder(Builder&&) = default;
  Builder& operator=(Builder&&) = default;

  // The thread's name (replacing an earlier one); a NUL inside panics at spawn.
  Builder name(String name) && {
    name_ = Option<String>(static_cast<String&&>(name));
    return static_cast<Builder&&>(*this);
  }
  // The stack size in bytes, used as requested (the C library's minimum still applies).
  Builder stack_size(usize size) && {
    stack_size_ = Option<usize>(size);
    return static_cast<Builder&&>(*this);
  }
  // Spawn hooks are not run for the child (and the child inherits none).
  Builder no_hooks() && {
    no_hooks_ = true;
    return static_cast<Builder&&>(*this);
  }

  template <class F>
  io::Result<JoinHandle<SpawnResult<F>>> spawn(F f) && {
    return static_cast<Builder&&>(*this).spawn_unchecked(static_cast<F&&>(f));
  }
  // As `spawn`; the caller answers for everything the closure refers to outliving the
  // thread.
  template <class F>
  io::Result<JoinHandle<SpawnResult<F>>> spawn_unchecked(F f) && {
    using T = SpawnResult<F>;
    io::Result<JoinInner<T>> inner =
        static_cast<Builder&&>(*this).spawn_unchecked_inner(static_cast<F&&>(f), nullptr);
    if (inner.is_err()) return Err(static_cast<io::Error&&>(inner.err()));
    return Ok(JoinHandle<T>(static_cast<JoinInner<T>&&>(inner.value())));
  }
  // A thread of `scope` (std/thread/scoped.h), which joins it before it ends.
  template <class S, class F>
  auto spawn_scoped(const S& scope, F f) && {
    return scope.spawn_with(static_cast<Builder&&>(*this), static_cast<F&&>(f));
  }

  // The common spawn path; `scope` is the raw Arc of the scope data (counted as running
  // already) or null.
  template <class F>
  io::Result<JoinInner<SpawnResult<F>>> spawn_unchecked_inner(F f, void* scope) && {
    using T = SpawnResult<F>;
    using Main = detail::UserMain<F, T>;
    static constexpr UserMainVTable TABLE{core::dynamic::header_of<Main>(), Main::call_once};
    alloc::Arc<Packet<T>> my_packet = alloc::Arc<Packet<T>>::make(scope);
    DynBox<UserMainVTable> main = DynBox<UserMainVTable>::make(
        Main{Option<F>(static_cast<F&&>(f)), my_packet.clone()}, &TABLE);
    io::Result<Spawned> spawned = static_cast<Builder&&>(*this).spawn_core(main.into_raw());
    if (spawned.is_err()) return Err(static_cast<io::Error&&>(spawned.err()));
    Spawned& s = spawned.value();
    return Ok(JoinInner<T>{static_cast<sys::thread::unix::Thread&&>(s.native),
                           static_cast<Thread&&>(s.thread),
                           static_cast<alloc::Arc<Packet<T>>&&>(my_packet)});
  }

  // Everything of a spawn that does not depend on the closure: the child's handle, the
  // stack size, the output capture, the spawn hooks, the native thread. `user_main` (taken
  // over) runs last in the child and runs the hooks' closures itself, inside its catch.
  QUON_EXPORT io::Result<Spawned> spawn_core(DynRef<UserMainVTable> user_main) &&;

  // The process-wide minimum stack size for threads spawned without a size.
  struct spawn_unchecked_ {
    struct closure {
      // 0 until decided; then the size plus 1.
      QUON_EXPORT static constinit ::std::atomic<usize> MIN;
    };
  };

 private:
  Builder() : name_(None), stack_size_(None), no_hooks_(false) {}

  Option<String> name_;
  Option<usize> stack_size_;
  bool no_hooks_;
};

// Reads "QUON_MIN_STACK" once and stores the answer in `MIN`.
[[gnu::cold]] QUON_EXPORT usize min_stack_slow();

// The stack size of a thread spawned without one.
inline usize min_stack() {
  usize m = Builder::spawn_unchecked_::closure::MIN.load(::std::memory_order_relaxed);
  if (m != 0) return m - 1;
  return min_stack_slow();
}

// The panic of the free `spawn` when the native creation failed.
[[noreturn, gnu::cold]] QUON_EXPORT void spawn_failed(const io::Error* error);

// Spawns with a default builder; a failure panics "failed to spawn thread: <error Debug>".
template <class F>
JoinHandle<SpawnResult<F>> spawn(F f) {
  io::Result<JoinHandle<SpawnResult<F>>> r = Builder::new_().spawn(static_cast<F&&>(f));
  if (r.is_err()) spawn_failed(&r.err());
  return static_cast<JoinHandle<SpawnResult<F>>&&>(r.value());
}

QUON_EXPORT void park();
QUON_EXPORT void park_timeout(core::time::Duration d);
QUON_EXPORT void park_timeout_ms(u32 ms);
QUON_EXPORT void sleep(core::time::Duration d);
QUON_EXPORT void sleep_ms(u32 ms);
QUON_EXPORT void sleep_until(time::Instant deadline);
QUON_EXPORT void yield_now();

}  // namespace quon::std::thread
