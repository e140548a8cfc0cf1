#include "std/alloc.h"

#include <atomic>

#include "alloc/alloc.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panicking.h"
#include "std/process.h"
#include "std/sys/alloc/unix.h"
#include "std/sys/stdio/unix.h"

namespace quon::std::alloc {

// Released on store and acquired on load, so whatever the hook reads was published
// before it was installed.
constinit ::std::atomic<AllocErrorHook> HOOK{nullptr};

void set_alloc_error_hook(AllocErrorHook hook) { HOOK.store(hook, ::std::memory_order_release); }

void default_alloc_error_hook(Layout layout) {
  namespace oom = quon::alloc::alloc;
  using core::fmt::format_args::arg;
  using core::fmt::format_args::Args;
  if (__quon_alloc_error_handler_should_panic_v2() != 0) {
    Args<oom::OOM_MESSAGE> message{arg(&layout.size, &core::fmt::num::display_usize)};
    core::panicking::panic_fmt(message.get(), QUON_HERE);
  }
  // The line goes out without allocating or locking: the heap is what just failed.
  Args<oom::OOM_LINE> line{arg(&layout.size, &core::fmt::num::display_usize)};
  sys::stdio::unix::Stderr err;
  (void)err.write_fmt(line.get());
}

void quon_oom(Layout layout) {
  AllocErrorHook hook = HOOK.load(::std::memory_order_acquire);
  if (hook != nullptr) {
    hook(layout);
  } else {
    default_alloc_error_hook(layout);
  }
  process::abort();
}

}  // namespace quon::std::alloc

// The allocation-failure entry points of compiled code (the four allocation entry points
// are bound beside the system allocator, std/sys/alloc/unix.cpp).
extern "C" {

void __quon_alloc_error_handler(quon::usize size, quon::usize align) {
  quon::std::alloc::quon_oom(quon::Layout{size, align});
}

quon::u8 __quon_alloc_error_handler_should_panic_v2() { return 0; }

void __quon_no_alloc_shim_is_unstable_v2() {}

}  // extern "C"
