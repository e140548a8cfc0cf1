// Stack-overflow detection: a thread that runs off the end of its stack touches a guard
// range and gets SIGSEGV (or SIGBUS); instead of dying silently, the process says which
// thread overflowed and aborts:
//
//   thread 'main' (4242) has overflowed its stack
//   fatal runtime error: stack overflow, aborting
//
// Start-up (`init`) installs `imp::signal_handler` for SIGSEGV and SIGBUS, each only where
// the disposition is still the default, on an alternate signal stack (the normal one is
// exhausted when it runs), and records the main thread's guard range under the name
// "main". Every thread the library starts calls `imp::make_handler` first (its guard range
// and name, and an alternate stack of its own) and drops the returned `Handler` when it
// ends. A fault outside the faulting thread's guard range resets the signal to its default
// action and returns: the instruction faults again and the process dies as if no handler
// had been installed.
//
// When start-up installed no handler (the program had its own for both signals),
// `NEED_ALTSTACK` stays false and threads get neither alternate stacks nor records.
//
//   Handler handler = imp::make_handler(false, Option<String>(String::from("worker"_s)));
//   ... the thread's work ...
//   // ~Handler: the alternate stack is unmapped and the record removed.
#pragma once

#include <atomic>

#include "alloc/string.h"
#include "core/option.h"
#include "core/types.h"

namespace quon::std::sys::pal::unix::stack_overflow {

// Stored by start-up (sysconf _SC_PAGESIZE).
extern constinit ::std::atomic<usize> PAGE_SIZE;
// Set by start-up when it installed the handler for at least one of the two signals.
extern constinit ::std::atomic<bool> NEED_ALTSTACK;
// The usable start of the main thread's alternate stack (null for none), made by start-up
// and released by the runtime cleanup (`cleanup`) when that runs on the main thread.
extern constinit ::std::atomic<void*> MAIN_ALTSTACK;

// Owns one thread's alternate signal stack (or none: null) and, through `drop_handler`,
// the thread's record. Dropping it releases both.
class Handler {
 public:
  static Handler null() { return Handler(nullptr); }
  explicit Handler(void* data) : data_(data), live_(true) {}
  Handler(Handler&& o) noexcept : data_(o.data_), live_(o.live_) { o.live_ = false; }
  Handler& operator=(Handler&&) = delete;
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;
  ~Handler();

  // The usable start of the alternate stack, or null.
  void* data() const { return data_; }
  // Gives up ownership: nothing is released when this handle is dropped.
  void* into_raw() {
    live_ = false;
    return data_;
  }

 private:
  void* data_;
  bool live_;
};

// The alternate stacks' size: at least 8192 bytes, more when the kernel's minimum signal
// frame (the auxiliary vector's AT_MINSIGSTKSZ) asks for it.
usize sigstksz();

// The start-up step, on the first thread before any other Quon thread: page size, the main
// thread's guard range, the handlers and the main thread's alternate stack.
void init();

// Releases the main thread's alternate stack (and its record), once, when called on the
// thread start-up ran on; elsewhere it does nothing. The runtime cleanup's last step.
void cleanup();

namespace imp {

// Installed for SIGSEGV and SIGBUS with SA_SIGINFO | SA_ONSTACK; `info` is a siginfo_t.
void signal_handler(int signum, void* info, void* context);

// The calling thread's overflow set-up: for a thread that is not the main one, its guard
// range and `thread_name` as its record (the main thread's record is made by `init`); then
// an alternate stack unless the thread already has one. Null handler when start-up
// installed no handler. Failing to map or protect the stack panics.
Handler make_handler(bool is_main_thread, Option<String> thread_name);

// Disables and unmaps the alternate stack at `data` (if not null), then removes the calling
// thread's record (always).
void drop_handler(void* data);

}  // namespace imp


}  // namespace quon::std::sys::pal::unix::stack_overflow
