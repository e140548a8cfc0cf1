#include "std/rt.h"

#include <utility>

#include "alloc/boxed.h"
#include "core/dynamic.h"
#include "std/io/stdio.h"
#include "std/rt/fatal.h"
#include "std/rt/guard.h"
#include "std/sys/exit_guard.h"
#include "std/sys/pal/unix/stack_overflow.h"
#include "std/thread/current/id.h"
#include "std/thread/main_thread.h"

namespace quon::std::rt {

constinit sync::once::Once CLEANUP;

namespace {

constexpr i32 PANIC_EXIT_CODE = 101;

void init(isize argc, const u8* const* argv, u8 sigpipe) {
  sys::pal::unix::init(argc, argv, sigpipe);
  // The main thread keeps an identifier it may already have been given (by a lock taken
  // in a static initialiser, for instance).
  thread::set_main_thread(thread::current::id::get_or_init());
}

// Drops main's panic payload (destructor, then storage) under a guard of its own. A
// destructor that panics in turn leaves nothing sensible to do but stop; that second
// payload is not dropped.
void drop_main_payload(AnyBox payload) {
  auto dropped = guard::run([&] { AnyBox released = ::std::move(payload); });
  if (dropped.is_err()) QUON_RTABORT("drop of the panic payload panicked");
}

}  // namespace

void handle_rt_panic(AnyBox payload) {
  (void)payload.into_raw();  // leaked on purpose
  QUON_RTABORT("initialization or cleanup bug");
}

void cleanup() {
  if (CLEANUP.is_completed()) return;
  CLEANUP.call_once([] {
    // Standard output first: flush what is buffered and make later output unbuffered,
    // without blocking if another thread holds the stream. Then the main thread's
    // alternate signal stack.
    io::stdio::cleanup();
    sys::pal::unix::stack_overflow::cleanup();
  });
}

isize lang_start_internal(MainFn main, isize argc, const u8* const* argv, u8 sigpipe) {
  auto started = guard::run([&] { init(argc, argv, sigpipe); });
  if (started.is_err()) handle_rt_panic(::std::move(started.err()));

  auto ran = guard::run([&] { return main.vtable->call(main.data); });
  i32 code;
  if (ran.is_ok()) {
    code = ran.value();
  } else {
    drop_main_payload(::std::move(ran.err()));
    code = PANIC_EXIT_CODE;
  }

  auto cleaned = guard::run([] { cleanup(); });
  if (cleaned.is_err()) handle_rt_panic(::std::move(cleaned.err()));

  auto guarded = guard::run([] { sys::exit_guard::unique_thread_exit(); });
  if (guarded.is_err()) handle_rt_panic(::std::move(guarded.err()));

  return isize(code);
}

}  // namespace quon::std::rt
