// Stack overflows and other faults under the library's SIGSEGV/SIGBUS handling. Linked with
// the library's layer objects instead of the shared object, because some threads here are
// started with pthreads directly and make the set-up call that the library's thread start
// makes (`make_handler`), which is not exported. The overflowing threads are spawned
// through the library. Start-up is the real one (QUON_MAIN).
//
// argv[1] selects the case; each reports what the test compares on fd 1 before the fault:
//   main                   "tid:<n>\n", then recursion on the main thread
//   thread NAME|-          a spawned thread (named NAME, or unnamed for "-") reports
//                          "tid:<n>\n" and recurses
//   null                   writes through a null pointer
//   kill                   sends itself SIGSEGV; "survived\n" only if that did not end it
//   preinstalled           its own SIGSEGV and SIGBUS handlers before start-up,
//   preinstalled-segv      or its own SIGSEGV handler only; reports whether the main
//                          thread has an alternate stack and SIGBUS the library's handler,
//                          "altstack:<0|1> bus:<0|1>\n", and recurses
//   churn N                N threads with handler set-up and release, one at a time,
//                          after a warm-up; "maps:<before> <after> records:<before> <after>\n"
//   cleanup                "altstack:<0|1> " before and "<0|1>\n" after the runtime cleanup
//   exit-elsewhere         "tid:<n>\n"; a spawned thread calls std::process::exit, whose
//                          atexit handler (after the runtime cleanup, on that thread)
//                          reports "exiter altstack:<0|1>\n" for its own alternate stack,
//                          then lets the main thread recurse and waits
//   thread-record          a thread's record holds its guard around its stack's base:
//                          "contains:<0|1> name:<name>\n", and none after its handler drops
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "program.h"
#include "std/sys/pal/unix/stack_overflow.h"
#include "std/sys/pal/unix/stack_overflow/thread_info.h"
#include "std/sys/thread/unix.h"
#include "std/process.h"
#include "std/thread.h"

namespace so = quon::std::sys::pal::unix::stack_overflow;
using quon::Option;
using quon::String;

static volatile int stop = 0;

// Frames that cannot be merged into a loop: each keeps a live buffer across the call.
[[gnu::noinline]] static int recurse(int depth) {
  volatile char frame[64];
  frame[0] = char(depth);
  if (stop) return 0;
  return recurse(depth + 1) + frame[0];
}

static void say_tid() {
  prog::say(1, "tid:");
  prog::say_num(1, quon::std::sys::thread::unix::current_os_id());
  prog::say(1, "\n");
}

static Option<String> name_arg(const char* a) {
  if (a == nullptr || strcmp(a, "-") == 0) return quon::core::option::None;
  return Option<String>(String::from(quon::Str::from_cstr(a)));
}

static void spawn_overflowing_thread() {
  namespace thr = quon::std::thread;
  thr::Builder b = thr::Builder::new_();
  Option<String> name = name_arg(prog::arg(2));
  if (name.is_some()) b = static_cast<thr::Builder&&>(b).name(static_cast<String&&>(*name));
  auto h = static_cast<thr::Builder&&>(b).spawn([] {
    say_tid();
    return recurse(0);
  });
  if (h.is_err()) _exit(120);
  (void)static_cast<thr::JoinHandle<int>&&>(h.value()).join();
}

static void* churning_thread(void*) {
  so::Handler handler = so::imp::make_handler(false, name_arg("churn"));
  return nullptr;
}

static void* record_thread(void*) {
  so::Handler handler = so::imp::make_handler(false, name_arg("rec"));
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  void* lowest;
  size_t size;
  pthread_attr_getstack(&attr, &lowest, &size);
  pthread_attr_destroy(&attr);
  so::thread_info::with_current_info([&](const so::thread_info::ThreadInfo* info) {
    bool contains = info != nullptr &&
                    info->guard_page_range.contains(reinterpret_cast<quon::usize>(lowest) - 1) &&
                    info->guard_page_range.contains(reinterpret_cast<quon::usize>(lowest));
    prog::say(1, contains ? "contains:1 name:" : "contains:0 name:");
    if (info != nullptr && info->thread_name.is_some()) {
      quon::Str n = info->thread_name->as_str();
      if (write(1, n.ptr, n.len) < 0) {
      }
    }
  });
  return nullptr;
}

static void run_thread(void* (*body)(void*)) {
  pthread_t t;
  if (pthread_create(&t, nullptr, body, nullptr) != 0) _exit(120);
  pthread_join(t, nullptr);
}

static long map_count() {
  FILE* f = fopen("/proc/self/maps", "r");
  long lines = 0;
  for (int c; (c = fgetc(f)) != EOF;)
    if (c == '\n') ++lines;
  fclose(f);
  return lines;
}

static bool altstack_enabled() {
  stack_t ss;
  sigaltstack(nullptr, &ss);
  return (ss.ss_flags & SS_DISABLE) == 0;
}

static volatile int main_may_overflow = 0;

static void exiter_at_exit() {
  prog::say(1, altstack_enabled() ? "exiter altstack:1\n" : "exiter altstack:0\n");
  main_may_overflow = 1;
  for (;;) pause();  // the main thread's overflow ends the process
}

// The main thread's overflow after another thread ran the runtime cleanup: its alternate
// stack must still be there for the report.
static int overflow_after_exit_elsewhere() {
  say_tid();
  atexit(exiter_at_exit);
  auto h = quon::std::thread::Builder::new_().name(String::from(quon::Str::from_cstr("exiter"))).spawn([] {
    quon::std::process::exit(3);
  });
  if (h.is_err()) _exit(120);
  while (main_may_overflow == 0) usleep(1000);
  return recurse(0);
}

static quon::i32 body() {
  if (prog::arg_is(1, "main")) {
    say_tid();
    return recurse(0);
  }
  if (prog::arg_is(1, "thread")) spawn_overflowing_thread();
  if (prog::arg_is(1, "exit-elsewhere")) return overflow_after_exit_elsewhere();
  if (prog::arg_is(1, "null")) {
    volatile int* volatile p = nullptr;
    *p = 1;
  }
  if (prog::arg_is(1, "kill")) {
    kill(getpid(), SIGSEGV);
    prog::say(1, "survived\n");
    kill(getpid(), SIGSEGV);
  }
  if (prog::arg_is(1, "preinstalled") || prog::arg_is(1, "preinstalled-segv")) {
    struct sigaction bus;
    sigaction(SIGBUS, nullptr, &bus);
    prog::say(1, altstack_enabled() ? "altstack:1" : "altstack:0");
    prog::say(1, (bus.sa_flags & SA_ONSTACK) != 0 ? " bus:1\n" : " bus:0\n");
    return recurse(0);
  }
  if (prog::arg_is(1, "churn")) {
    long n = prog::arg_int(2, 1000);
    // The C library keeps a finished thread's stack and its allocator arena for the next
    // thread: warm those up, so that only what stays behind per thread is counted.
    for (int i = 0; i < 10; ++i) run_thread(churning_thread);
    long before = map_count();
    quon::usize records_before = so::thread_info::record_count();
    for (long i = 0; i < n; ++i) run_thread(churning_thread);
    prog::say(1, "maps:");
    prog::say_num(1, before);
    prog::say(1, " ");
    prog::say_num(1, map_count());
    prog::say(1, " records:");
    prog::say_num(1, records_before);
    prog::say(1, " ");
    prog::say_num(1, so::thread_info::record_count());
    prog::say(1, "\n");
  }
  if (prog::arg_is(1, "cleanup")) {
    prog::say(1, altstack_enabled() ? "altstack:1 " : "altstack:0 ");
    quon::std::rt::cleanup();
    prog::say(1, altstack_enabled() ? "1\n" : "0\n");
  }
  if (prog::arg_is(1, "thread-record")) {
    run_thread(record_thread);
    prog::say(1, " after:");
    prog::say_num(1, so::thread_info::record_count());
    prog::say(1, "\n");
  }
  return 0;
}

static void own_handler(int) { _exit(99); }

int main(int argc, char** argv) {
  if (argc > 1 && strncmp(argv[1], "preinstalled", 12) == 0) {
    struct sigaction a;
    memset(&a, 0, sizeof a);
    a.sa_handler = own_handler;
    sigaction(SIGSEGV, &a, nullptr);
    if (strcmp(argv[1], "preinstalled") == 0) sigaction(SIGBUS, &a, nullptr);
  }
  return quon::support::quon_main(argc, argv, &body, quon::std::rt::sigpipe::DEFAULT);
}
