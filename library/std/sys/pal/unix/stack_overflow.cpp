#include "std/sys/pal/unix/stack_overflow.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <utility>

#include "alloc/string.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "core/panicking/panic_const.h"
#include "std/sys/internal/os_error.h"
#include "std/sys/pal/unix/fatal.h"
#include "std/sys/pal/unix/os.h"
#include "std/sys/pal/unix/stack_overflow/main_stack.h"
#include "std/sys/pal/unix/stack_overflow/thread_info.h"
#include "std/sys/pal/unix/symver.h"
#include "std/sys/stdio/unix.h"
#include "std/sys/thread/unix.h"

// The thread-attribute queries at the versions they first had, which every supported glibc
// defines (they moved into the C library proper in 2.34).
QUON_GLIBC_SYMBOL_VERSION(pthread_getattr_np, "GLIBC_2.2.3");
QUON_GLIBC_SYMBOL_VERSION(pthread_attr_getstack, "GLIBC_2.2");
QUON_GLIBC_SYMBOL_VERSION(pthread_attr_getguardsize, "GLIBC_2.1");

namespace quon::std::sys::pal::unix::stack_overflow {

constinit ::std::atomic<usize> PAGE_SIZE{0};
constinit ::std::atomic<bool> NEED_ALTSTACK{false};
constinit ::std::atomic<void*> MAIN_ALTSTACK{nullptr};

namespace {

// The thread start-up ran on, named by its errno address as the records are: only that
// thread may release the main alternate stack, since it is the one that has it installed.
constinit ::std::atomic<int*> MAIN_THREAD{nullptr};

using core::fmt::format_args::arg;
using core::fmt::format_args::Args;
using thread_info::GuardRange;
using thread_info::ThreadInfo;

constexpr usize MIN_SIGSTKSZ = 8192;
constexpr unsigned long AT_MINSIGSTKSZ_TAG = 51;
static_assert(AT_MINSIGSTKSZ_TAG == AT_MINSIGSTKSZ);
constexpr int HANDLER_FLAGS = SA_SIGINFO | SA_ONSTACK;
static_assert(HANDLER_FLAGS == 0x08000004);

usize page_size() { return PAGE_SIZE.load(::std::memory_order_relaxed); }

// A system call's result that must be 0: otherwise the equality assertion's panic, with
// the result as the left operand.
void assert_zero(int result, const core::panic::Location* location) {
  if (result != 0) {
    int zero = 0;
    core::panicking::assert_failed<int, int, core::fmt::num::debug_i32, core::fmt::num::debug_i32>(
        core::panicking::AssertKind::Eq, result, zero, nullptr, location);
  }
}

using internal::os_error::display_os_error;
using internal::os_error::OsError;

[[noreturn, gnu::cold]] void panic_os(const OsError& error, bool mapping,
                                      const core::panic::Location* location) {
  if (mapping) {
    Args<"failed to allocate an alternative stack: {}"> m{arg(&error, display_os_error)};
    core::panicking::panic_fmt(m.get(), location);
  }
  Args<"failed to set up alternative stack guard page: {}"> m{arg(&error, display_os_error)};
  core::panicking::panic_fmt(m.get(), location);
}

// The calling thread's stack as the C library reports it: (lowest address, guard size).
struct StackBase {
  usize lowest;
  usize guard;
};
Option<StackBase> current_stack() {
  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return None;
  size_t guard = 0;
  assert_zero(::pthread_attr_getguardsize(&attr, &guard), QUON_HERE);
  void* lowest = nullptr;
  size_t size = 0;
  assert_zero(::pthread_attr_getstack(&attr, &lowest, &size), QUON_HERE);
  assert_zero(::pthread_attr_destroy(&attr), QUON_HERE);
  return StackBase{reinterpret_cast<usize>(lowest), guard};
}

// The main thread's stack grows down to the lowest address the C library would report (it
// derives it from RLIMIT_STACK); the kernel's own guard below it does the work, and the
// page below that address only lets the handler recognise the fault. The address comes
// from the same mapping-list scan the C library's query makes, done with raw reads.
Option<GuardRange> install_main_guard() {
  usize page = page_size();
  if (page == 0) core::panicking::panic_const::panic_const_rem_by_zero(QUON_HERE);
  Option<usize> lowest = main_stack::lowest_address(page);
  if (lowest.is_none()) return None;
  usize a = *lowest;
  usize rem = a % page;
  if (rem != 0) a += page - rem;
  return GuardRange{a - page, a};
}

// A spawned thread's guard lies below its stack with current C libraries and inside the
// reported stack with older ones: both sides of the base count.
Option<GuardRange> current_guard() {
  Option<StackBase> stack = current_stack();
  if (stack.is_none()) return None;
  if (stack->guard == 0) core::panicking::panic("there is no guard page"_s, QUON_HERE);
  return GuardRange{stack->lowest - stack->guard, stack->lowest + stack->guard};
}

// Maps page + sigstksz() bytes, makes the first page inaccessible and installs the rest as
// the calling thread's alternate stack.
void* get_stack() {
  usize page = page_size();
  usize size = sigstksz();
  void* map = ::mmap64(nullptr, page + size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (map == MAP_FAILED) panic_os(OsError{errno}, true, QUON_HERE);
  if (::mprotect(map, page, PROT_NONE) != 0) panic_os(OsError{errno}, false, QUON_HERE);
  void* start = static_cast<char*>(map) + page;
  stack_t stack{};
  stack.ss_sp = start;
  stack.ss_size = size;
  stack.ss_flags = 0;
  ::sigaltstack(&stack, nullptr);
  return start;
}

[[noreturn]] void report_overflow(const ThreadInfo& info) {
  Str name = info.thread_name.is_some() ? info.thread_name->as_str() : "<unknown>"_s;
  // The system call itself: the C library's entry is optional, and its first lookup would
  // take the loader's lock inside this handler.
  u64 tid = thread::unix::current_os_id_by_syscall();
  Args<"\nthread '{}' ({}) has overflowed its stack\n"> line{
      arg(&name, core::fmt::display_str), arg(&tid, core::fmt::num::display_u64)};
  stdio::unix::Stderr err;
  (void)err.write_fmt(line.get());
  QUON_RTABORT("stack overflow");
}

}  // namespace

usize sigstksz() {
  usize minimum = ::getauxval(AT_MINSIGSTKSZ_TAG);
  return minimum > MIN_SIGSTKSZ ? minimum : MIN_SIGSTKSZ;
}

void init() {
  PAGE_SIZE.store(usize(::sysconf(_SC_PAGESIZE)), ::std::memory_order_relaxed);
  MAIN_THREAD.store(os::errno_location(), ::std::memory_order_relaxed);
  Option<GuardRange> main_guard = install_main_guard();

  for (int signum : {SIGSEGV, SIGBUS}) {
    struct sigaction action;
    ::sigaction(signum, nullptr, &action);
    if (action.sa_handler != SIG_DFL) continue;  // the program's own handler stays
    if (!NEED_ALTSTACK.load(::std::memory_order_relaxed)) {
      NEED_ALTSTACK.store(true, ::std::memory_order_relaxed);
      MAIN_ALTSTACK.store(imp::make_handler(true, None).into_raw(), ::std::memory_order_relaxed);
      if (main_guard.is_some())
        thread_info::set_current_info(*main_guard, Option<String>(String::from("main"_s)));
    }
    action.sa_flags = HANDLER_FLAGS;
    action.sa_sigaction = reinterpret_cast<void (*)(int, siginfo_t*, void*)>(&imp::signal_handler);
    ::sigaction(signum, &action, nullptr);
  }
}

void cleanup() {
  // On any other thread (a `process::exit` there) the main thread keeps its stack until the
  // process is gone: unmapping it would leave main's installed alternate stack pointing at
  // freed memory, and dropping it here would disable this thread's own and delete its record.
  if (os::errno_location() != MAIN_THREAD.load(::std::memory_order_relaxed)) return;
  void* data = MAIN_ALTSTACK.exchange(nullptr, ::std::memory_order_relaxed);
  imp::drop_handler(data);
}

Handler::~Handler() {
  if (live_) imp::drop_handler(data_);
}

namespace imp {

void signal_handler(int signum, void* info, void*) {
  usize address = reinterpret_cast<usize>(static_cast<siginfo_t*>(info)->si_addr);
  if (address != 0) {
    thread_info::with_current_info([address](const ThreadInfo* record) {
      if (record != nullptr && record->guard_page_range.contains(address))
        report_overflow(*record);
    });
  }
  // Not an overflow: back to the default action; the faulting instruction runs again and
  // ends the process as if no handler had been installed.
  struct sigaction action;
  memset(&action, 0, sizeof action);
  ::sigaction(signum, &action, nullptr);
  // A signal that another process or thread sent (kill, tgkill, sigqueue: a code of 0 or
  // below) has no instruction to run again: returning would swallow it. Sent once more to
  // this thread, it is delivered with the default action as soon as the handler returns.
  if (static_cast<siginfo_t*>(info)->si_code <= 0) ::raise(signum);
}

Handler make_handler(bool is_main_thread, Option<String> thread_name) {
  if (!NEED_ALTSTACK.load(::std::memory_order_relaxed)) return Handler::null();
  if (!is_main_thread) {
    Option<GuardRange> guard = current_guard();
    if (guard.is_some()) thread_info::set_current_info(*guard, ::std::move(thread_name));
  }
  stack_t current;
  ::sigaltstack(nullptr, &current);
  if ((current.ss_flags & SS_DISABLE) == 0) return Handler::null();  // one is installed
  return Handler(get_stack());
}

void drop_handler(void* data) {
  if (data != nullptr) {
    usize size = sigstksz();
    stack_t disable{};
    disable.ss_flags = SS_DISABLE;
    disable.ss_size = size;  // the kernel checks the size even when disabling
    ::sigaltstack(&disable, nullptr);
    usize page = page_size();
    ::munmap(static_cast<char*>(data) - page, size + page);
  }
  thread_info::delete_current_info();
}

}  // namespace imp

}  // namespace quon::std::sys::pal::unix::stack_overflow
