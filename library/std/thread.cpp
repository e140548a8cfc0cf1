#include "std/thread.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/intrinsics/catch_unwind.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/sys/pal/unix/fatal.h"
#include "std/sys/thread/unix.h"
#include "std/thread/current.h"
#include "std/thread/scoped.h"
#include "std/thread/spawnhook.h"
#include "core/num.h"
#include "core/result/unwrap_failed.h"
#include "std/io/stdio.h"
#include "std/sys/env/unix.h"

namespace quon::std::thread {

namespace {

constexpr i32 EINTR_CODE = 4;
// The published file of the sleeps' assertions (the thread module of the OS layer).
constexpr char SLEEP_FILE[] = "library/std/src/sys/thread/unix";
constexpr core::fmt::format_args::Literal TIMESPEC_IN_RANGE{
    "timespec is in range,\n                         clockid is valid and kernel should support it"};

// The guard around parking: nothing may unwind out of it.
template <class F>
void no_unwind(F&& f) {
  (void)core::intrinsics::catch_unwind(
      [](void* p) { (*static_cast<F*>(p))(); }, &f,
      [](void*, void*) {
        QUON_RTABORT("an irrecoverable error occurred while synchronizing threads");
      });
}

[[noreturn, gnu::cold]] void errno_not_eintr(i32 err, const Location* location) {
  core::panicking::assert_failed<i32, i32, core::fmt::num::display_i32,
                                 core::fmt::num::display_i32>(
      core::panicking::AssertKind::Eq, err, EINTR_CODE, nullptr, location);
}

}  // namespace

void park() {
  no_unwind([] { current::current().park(); });
}

void park_timeout(core::time::Duration d) {
  no_unwind([&] { current::current().park_timeout(d); });
}

void park_timeout_ms(u32 ms) {
  // 1500 ms becomes 1 s and 500000000 ns, so the nanosecond part stays below one second.
  park_timeout(core::time::Duration{ms / 1000, (ms % 1000) * 1000000});
}

void sleep(core::time::Duration d) {
  u64 secs = d.secs;
  i32 nanos = i32(d.nanos);
  while (secs > 0 || nanos > 0) {
    i32 round = secs < 2147483647u ? i32(secs) : 2147483647;
    secs -= u64(round);
    i32 err = sys::thread::unix::nanosleep(&round, &nanos);
    if (err == 0) {
      nanos = 0;
    } else {
      if (err != EINTR_CODE) errno_not_eintr(err, QUON_HERE_IN(SLEEP_FILE));
      secs += u64(round);
    }
  }
}

void sleep_ms(u32 ms) { sleep(core::time::Duration{ms / 1000, (ms % 1000) * 1000000}); }

void sleep_until(time::Instant deadline) {
  const auto& t = deadline.t;
  if (t.tv_sec >= -2147483647ll - 1 && t.tv_sec <= 2147483647ll) {
    for (;;) {
      i32 r = sys::thread::unix::clock_nanosleep_monotonic_until(i32(t.tv_sec), i32(t.tv_nsec));
      if (r == 0) return;
      if (r == EINTR_CODE) continue;
      core::fmt::format_args::Args<TIMESPEC_IN_RANGE> m;
      core::panicking::assert_failed<i32, i32, core::fmt::num::display_i32,
                                     core::fmt::num::display_i32>(
          core::panicking::AssertKind::Eq, r, EINTR_CODE, m.get(), QUON_HERE_IN(SLEEP_FILE));
    }
  }
  time::Instant now = time::Instant::now();
  if (deadline > now) sleep(deadline - now);
}

void yield_now() { sys::thread::unix::yield_now(); }

}  // namespace quon::std::thread

// ---- Spawning ----

namespace quon::std::thread {

constinit ::std::atomic<usize> Builder::spawn_unchecked_::closure::MIN{0};

namespace {

constexpr usize DEFAULT_MIN_STACK = 2 * 1024 * 1024;
constexpr Str SPAWN_FAILED = "failed to spawn thread"_s;
// The drop entry is null because the panic only borrows the error to print it.
constexpr core::fmt::FmtVTable IO_ERROR_DEBUG{{nullptr, sizeof(io::Error), alignof(io::Error)},
                                              io::error::debug_error};

// Leaves out untouched when the variable is unset or does not parse, so the default the caller put
// there stands.
void read_min_stack(void* out, const char* value) {
  if (value == nullptr) return;
  usize len = 0;
  while (value[len] != '\0') ++len;
  static_assert(sizeof(usize) == sizeof(u32));
  auto parsed = core::num::u32_from_ascii_radix(reinterpret_cast<const u8*>(value), len, 10);
  if (parsed.is_ok()) *static_cast<usize*>(out) = usize(parsed.value());
}

// What the child runs: the library's steps, then the closure part that knows the closure's
// type (`user`, run-once).
// An owned run-once closure held as its raw pair, so that dropping it unrun (a spawn that
// failed or panicked half-way) happens where its own drop cannot unwind.
struct OwnedMain {
  DynRef<UserMainVTable> raw;

  explicit OwnedMain(DynRef<UserMainVTable> r) : raw(r) {}
  OwnedMain(OwnedMain&& o) : raw(o.take()) {}
  ~OwnedMain() {
    if (raw.vtable != nullptr) spawnhook::drop_owned_closure(raw.data, &raw.header());
  }
  DynRef<UserMainVTable> take() {
    DynRef<UserMainVTable> r = raw;
    raw = DynRef<UserMainVTable>{nullptr, nullptr};
    return r;
  }
};

struct ChildMain {
  Thread thread;
  Option<io::stdio::LocalStream> capture;
  spawnhook::ChildSpawnHooks hooks;
  OwnedMain user;

  static void run_hooks(void* hooks) {
    static_cast<spawnhook::ChildSpawnHooks&&>(*static_cast<spawnhook::ChildSpawnHooks*>(hooks)).run();
  }

  static void call_once(void* self) {
    auto* m = static_cast<ChildMain*>(self);
    // A new thread has neither a handle nor an id yet: only the C library ran on it.
    if (current::set_current(m->thread).is_some()) QUON_RTABORT("a new thread already had a handle");
    Option<Str> cname = m->thread.cname();
    if (cname.is_some()) sys::thread::unix::set_name(*cname);
    (void)io::stdio::set_output_capture(m->capture.take());
    // The hooks' closures are program code: they run inside the closure's catch, so that
    // their panic is the thread's panic, which `join` returns.
    DynRef<UserMainVTable> user = m->user.take();
    user.vtable->call(user.data, run_hooks, &m->hooks);
    const VTableHeader& h = user.header();
    if (h.size != 0) __quon_dealloc(user.data, h.size, h.align);
    m->~ChildMain();
  }
};

constexpr FnVTable<void> CHILD_MAIN{core::dynamic::header_of<ChildMain>(), ChildMain::call_once};

}  // namespace

usize min_stack_slow() {
  // With the variable unset this returns 2097152 and stores 2097153; the extra 1 keeps even a
  // configured size of 0 distinct from "not decided".
  usize amount = DEFAULT_MIN_STACK;
  sys::env::unix::inspect_var("QUON_MIN_STACK", read_min_stack, &amount);
  // The word holds the size plus 1; the one size that would not fit is no stack a 32-bit
  // process can have anyway.
  if (amount == usize(-1)) amount = usize(-1) - 1;
  // Racing first uses read the same variable and store the same word.
  Builder::spawn_unchecked_::closure::MIN.store(amount + 1, ::std::memory_order_relaxed);
  return amount;
}

void finish_scoped_packet(void* scope, bool unhandled_panic) {
  // Takes over the reference that the raw pointer stood for; it is released on return, after the
  // count has been lowered, so the scope data outlives its use here.
  alloc::Arc<scoped::ScopeData> data = alloc::Arc<scoped::ScopeData>::from_raw(scope);
  (*data).decrement_num_running_threads(unhandled_panic);
}

void spawn_failed(const io::Error* error) {
  core::result::unwrap_failed(SPAWN_FAILED,
                              DynRef<core::fmt::FmtVTable>{const_cast<io::Error*>(error), &IO_ERROR_DEBUG},
                              QUON_HERE);
}

io::Result<Spawned> Builder::spawn_core(DynRef<UserMainVTable> user_main) && {
  OwnedMain user(user_main);
  usize stack = stack_size_.is_some() ? *stack_size_ : min_stack();
  Option<Str> name = name_.is_some() ? Option<Str>(name_->as_str()) : Option<Str>();
  Thread my_thread = Thread::new_(ThreadId::new_(), name);

  // The child prints where this thread prints.
  Option<io::stdio::LocalStream> capture = io::stdio::take_output_capture();
  Option<io::stdio::LocalStream> theirs;
  if (capture.is_some()) {
    theirs = Option<io::stdio::LocalStream>((*capture).clone());
    (void)io::stdio::set_output_capture(static_cast<Option<io::stdio::LocalStream>&&>(capture));
  }

  spawnhook::ChildSpawnHooks hooks =
      no_hooks_ ? spawnhook::ChildSpawnHooks{} : spawnhook::run_spawn_hooks(my_thread);

  void* block = alloc::alloc::exchange_malloc(sizeof(ChildMain), alignof(ChildMain));
  ::new (block) ChildMain{my_thread, static_cast<Option<io::stdio::LocalStream>&&>(theirs),
                          static_cast<spawnhook::ChildSpawnHooks&&>(hooks), static_cast<OwnedMain&&>(user)};
  io::Result<sys::thread::unix::Thread> native =
      sys::thread::unix::Thread::new_(stack, my_thread.name(), DynRef<FnVTable<void>>{block, &CHILD_MAIN});
  if (native.is_err()) return Err(static_cast<io::Error&&>(native.err()));
  return Ok(Spawned{static_cast<sys::thread::unix::Thread&&>(native.value()),
                    static_cast<Thread&&>(my_thread)});
}

}  // namespace quon::std::thread
