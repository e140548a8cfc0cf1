// Threads spawned through the library as compiled code spawns them (the templates are
// instantiated here, against the shared object). argv[1] selects the case; the report goes
// to fd 1 with plain writes.
//
//   stacks [strict|refuse]  spawns with sizes 0, 100001, none, none again after changing
//                  QUON_MIN_STACK, and 3 GiB; reports every size the library passed to
//                  pthread_attr_setstacksize, one spawn per line: "<sizes> ok" or
//                  "<sizes> err <kind> <os code>". "strict": the setter refuses sizes that
//                  are not whole pages (EINVAL), "refuse": it refuses every size. The first
//                  line is "min <n>", the C library's minimum for default attributes.
//   names          "<comm>\n" for a 20-byte name, a short one and an unnamed thread
//   join           a thread's value, and a panicking thread's payload, from join
//   panic-unnamed  an unnamed thread panics (the report on fd 2 names it)
//   hooks          hooks "A" then "B" in main; a child, its child, and a child without hooks
//                  report what ran in them
//   hook-panic     the first hook closure to run panics: reports what the child dropped
//                  unrun and the payload its join returned
//   scoped         threads borrowing a counter; "count:<n>"
//   scoped-panic   a dropped handle's thread panics; the scope's panic caught; reports
//                  whether the other thread had finished first: "late:<0|1> caught:<text>"
//   scoped-joined  a panicking scoped thread joined: the scope returns normally
//   capture        a child of a capturing thread prints into the same sink
//   churn N        N threads spawned and joined after a warm-up: "maps:<a> <b> fds:<a> <b>"
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

#include "alloc/string.h"
#include "alloc/vec.h"
#include "core/fmt/format_args.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "program.h"
#include "std/io/error.h"
#include "std/io/stdio.h"
#include "std/panic.h"
#include "std/panicking.h"
#include "std/sync/poison/mutex.h"
#include "std/thread.h"
#include "std/thread/current.h"
#include "std/thread/scoped.h"
#include "std/thread/spawnhook.h"
#include <sys/syscall.h>

using namespace quon;
namespace thr = quon::std::thread;

// ---- The stack-size setter, interposed ----

static ::std::atomic<int> setter_mode{0};  // 0 pass, 1 whole pages only, 2 refuse all
static size_t seen_sizes[8];
static ::std::atomic<int> seen_count{0};

extern "C" int pthread_attr_setstacksize(pthread_attr_t* attr, size_t size) {
  using Real = int (*)(pthread_attr_t*, size_t);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_attr_setstacksize"));
  int i = seen_count.fetch_add(1);
  if (i < 8) seen_sizes[i] = size;
  if (setter_mode == 2 || (setter_mode == 1 && size % 4096 != 0)) return EINVAL;
  return real(attr, size);
}

static void say_str(Str s) {
  if (write(1, s.ptr, s.len) < 0) {
  }
}

template <class F>
static void spawn_and_report(thr::Builder b, F f) {
  seen_count = 0;
  auto r = static_cast<thr::Builder&&>(b).spawn(f);
  int n = seen_count.load();
  for (int i = 0; i < n && i < 8; ++i) {
    prog::say_num(1, seen_sizes[i]);
    prog::say(1, " ");
  }
  if (r.is_ok()) {
    (void)static_cast<thr::JoinHandle<Unit>&&>(r.value()).join();
    prog::say(1, "ok\n");
    return;
  }
  const quon::std::io::Error& e = r.err();
  prog::say(1, "err ");
  Str kind = quon::std::io::error::error_kind_as_str(e.kind());
  say_str(kind);
  prog::say(1, " ");
  Option<i32> code = e.raw_os_error();
  prog::say_num(1, code.is_some() ? u64(*code) : 0);
  prog::say(1, "\n");
}

static void stacks() {
  if (prog::arg_is(2, "strict")) setter_mode = 1;
  if (prog::arg_is(2, "refuse")) setter_mode = 2;
  using GetMin = size_t (*)(const pthread_attr_t*);
  auto get_min = reinterpret_cast<GetMin>(dlsym(RTLD_DEFAULT, "__pthread_get_minstack"));
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  prog::say(1, "min ");
  prog::say_num(1, get_min != nullptr ? get_min(&attr) : 16384);
  prog::say(1, "\n");
  pthread_attr_destroy(&attr);
  auto nothing = [] {};
  spawn_and_report(thr::Builder::new_().stack_size(0), nothing);
  spawn_and_report(thr::Builder::new_().stack_size(100001), nothing);
  spawn_and_report(thr::Builder::new_(), nothing);
  setenv("QUON_MIN_STACK", "777777", 1);  // read once: no longer seen
  spawn_and_report(thr::Builder::new_(), nothing);
  // Whether 3 GiB of address space is free depends on how this machine's kernel lays out a
  // 32-bit process; a limit of 1 GiB on it makes the kernel refuse the stack everywhere.
  rlimit as{};
  getrlimit(RLIMIT_AS, &as);
  as.rlim_cur = as.rlim_max < (rlim_t(1) << 30) ? as.rlim_max : rlim_t(1) << 30;
  if (setrlimit(RLIMIT_AS, &as) != 0) prog::say(1, "setrlimit refused\n");
  spawn_and_report(thr::Builder::new_().stack_size(usize(3) << 30), nothing);
}

// ---- Names ----

static void say_comm() {
  char path[64];
  snprintf(path, sizeof path, "/proc/self/task/%ld/comm",
           long(syscall(SYS_gettid)));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  char buf[32];
  long n = fd >= 0 ? read(fd, buf, sizeof buf) : -1;
  if (fd >= 0) close(fd);
  if (n > 0 && write(1, buf, size_t(n)) < 0) {
  }
}

static void names() {
  auto named = [](Str name) {
    auto h = thr::Builder::new_().name(String::from(name)).spawn(say_comm);
    (void)static_cast<thr::JoinHandle<Unit>&&>(h.value()).join();
  };
  named("abcdefghijklmnopqrst"_s);  // 20 bytes
  named("short"_s);
  (void)thr::spawn(say_comm).join();
}

// ---- Join ----

static void join() {
  auto value = thr::spawn([] { return 6 * 7; });
  core::Result<int, AnyBox> r = static_cast<thr::JoinHandle<int>&&>(value).join();
  prog::say(1, "value:");
  prog::say_num(1, r.is_ok() ? u64(r.value()) : 0);
  auto panicking = thr::Builder::new_().name(String::from("worker"_s)).spawn([]() -> int {
    core::panicking::panic("boom"_s, QUON_HERE);
  });
  core::Result<int, AnyBox> p = static_cast<thr::JoinHandle<int>&&>(panicking.value()).join();
  prog::say(1, " payload:");
  if (p.is_err()) say_str(quon::std::panicking::payload_as_str(p.err().get()));
  prog::say(1, "\n");
}

static void panic_unnamed() {
  auto r = thr::spawn([] { core::panicking::panic("unnamed boom"_s, QUON_HERE); }).join();
  prog::say(1, r.is_err() ? "joined err\n" : "joined ok\n");
}

// ---- Hooks ----

static void report_current(Str what) {
  thr::Thread me = thr::current::current();
  Option<Str> name = me.name();
  say_str(what);
  prog::say(1, " in ");
  say_str(name.is_some() ? *name : "?"_s);
  prog::say(1, "\n");
}

static void hooks() {
  thr::spawnhook::add_spawn_hook([](const thr::Thread&) { return [] { report_current("A"_s); }; });
  thr::spawnhook::add_spawn_hook([](const thr::Thread& child) {
    // Runs in the parent, with the child's handle.
    Option<Str> n = child.name();
    prog::say(1, "B sees ");
    say_str(n.is_some() ? *n : "?"_s);
    prog::say(1, "\n");
    return [] { report_current("B"_s); };
  });
  auto child = thr::Builder::new_().name(String::from("child"_s)).spawn([] {
    auto grandchild = thr::Builder::new_().name(String::from("grandchild"_s)).spawn([] {});
    (void)static_cast<thr::JoinHandle<Unit>&&>(grandchild.value()).join();
  });
  (void)static_cast<thr::JoinHandle<Unit>&&>(child.value()).join();
  auto bare = thr::Builder::new_().name(String::from("bare"_s)).no_hooks().spawn([] {
    prog::say(1, "bare ran\n");
  });
  (void)static_cast<thr::JoinHandle<Unit>&&>(bare.value()).join();
}

// A capture that says when it is dropped (moved-from copies say nothing).
struct Noisy {
  const char* what;
  bool live = true;
  explicit Noisy(const char* w) : what(w) {}
  Noisy(Noisy&& o) : what(o.what) { o.live = false; }
  ~Noisy() {
    if (!live) return;
    prog::say(1, "dropped ");
    prog::say(1, what);
    prog::say(1, "\n");
  }
};

static void hook_panic() {
  thr::spawnhook::add_spawn_hook([](const thr::Thread&) {
    return [n = Noisy("A")] { prog::say(1, "A ran\n"); };
  });
  // Added last, so its closure runs first.
  thr::spawnhook::add_spawn_hook([](const thr::Thread&) {
    return [] { core::panicking::panic("hook boom"_s, QUON_HERE); };
  });
  auto h = thr::Builder::new_().name(String::from("hooked"_s)).spawn([n = Noisy("main")] {
    prog::say(1, "main ran\n");
  });
  core::Result<Unit, AnyBox> r = static_cast<thr::JoinHandle<Unit>&&>(h.value()).join();
  prog::say(1, "payload:");
  if (r.is_err()) say_str(quon::std::panicking::payload_as_str(r.err().get()));
  prog::say(1, "\n");
}

// ---- Scoped threads ----

static void scoped() {
  ::std::atomic<int> count{0};
  int base = 10;  // borrowed, read-only
  thr::scoped::scope([&](const thr::scoped::Scope& s) {
    for (int i = 0; i < 4; ++i) s.spawn([&] { count.fetch_add(base); });
  });
  prog::say(1, "count:");
  prog::say_num(1, u64(count.load()));
  prog::say(1, "\n");
}

static void scoped_panic() {
  ::std::atomic<int> late{0};
  auto caught = quon::std::panic::catch_unwind([&] {
    thr::scoped::scope([&](const thr::scoped::Scope& s) {
      s.spawn([&] {
        thr::sleep(core::time::Duration{0, 200000000});
        late = 1;
      });
      (void)s.spawn([] { core::panicking::panic("scoped boom"_s, QUON_HERE); });
    });
  });
  prog::say(1, "late:");
  prog::say_num(1, u64(late.load()));
  prog::say(1, " caught:");
  if (caught.is_err()) say_str(quon::std::panicking::payload_as_str(caught.err().get()));
  prog::say(1, "\n");
}

static void scoped_joined() {
  int r = thr::scoped::scope([&](const thr::scoped::Scope& s) {
    auto h = s.spawn([] { core::panicking::panic("collected"_s, QUON_HERE); });
    auto joined = static_cast<thr::scoped::ScopedJoinHandle<Unit>&&>(h).join();
    return joined.is_err() ? 1 : 0;
  });
  prog::say(1, r == 1 ? "scope returned, join saw the panic\n" : "join saw no panic\n");
}

// ---- Output capture ----

static void capture() {
  namespace stdio = quon::std::io::stdio;
  stdio::LocalStream sink = stdio::LocalStream::make();
  (void)stdio::set_output_capture(Option<stdio::LocalStream>(sink.clone()));
  (void)thr::spawn([] {
    core::fmt::format_args::Args<"from the child\n"> m{};
    stdio::_print(m.get());
  }).join();
  (void)stdio::set_output_capture(None);
  auto g = sink->lock();
  prog::say(1, "sink:");
  if (write(1, g->as_slice().ptr, g->len()) < 0) {
  }
}

// ---- Churn ----

static long count_lines(const char* path) {
  FILE* f = fopen(path, "r");
  long lines = 0;
  for (int c; (c = fgetc(f)) != EOF;)
    if (c == '\n') ++lines;
  fclose(f);
  return lines;
}

static long count_fds() {
  DIR* d = opendir("/proc/self/fd");
  long n = 0;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

static void churn() {
  long n = prog::arg_int(2, 1000);
  auto spawn_join = [](long k) {
    for (long i = 0; i < k; ++i) {
      auto h = thr::Builder::new_().name(String::from("churn"_s)).spawn([] {});
      (void)static_cast<thr::JoinHandle<Unit>&&>(h.value()).join();
    }
  };
  spawn_join(10);  // the C library keeps a finished thread's stack and arena for the next one
  long maps = count_lines("/proc/self/maps");
  long fds = count_fds();
  spawn_join(n);
  prog::say(1, "maps:");
  prog::say_num(1, maps);
  prog::say(1, " ");
  prog::say_num(1, count_lines("/proc/self/maps"));
  prog::say(1, " fds:");
  prog::say_num(1, fds);
  prog::say(1, " ");
  prog::say_num(1, count_fds());
  prog::say(1, "\n");
}

static i32 body() {
  if (prog::arg_is(1, "stacks")) stacks();
  if (prog::arg_is(1, "names")) names();
  if (prog::arg_is(1, "join")) join();
  if (prog::arg_is(1, "panic-unnamed")) panic_unnamed();
  if (prog::arg_is(1, "hooks")) hooks();
  if (prog::arg_is(1, "hook-panic")) hook_panic();
  if (prog::arg_is(1, "scoped")) scoped();
  if (prog::arg_is(1, "scoped-panic")) scoped_panic();
  if (prog::arg_is(1, "scoped-joined")) scoped_joined();
  if (prog::arg_is(1, "capture")) capture();
  if (prog::arg_is(1, "churn")) churn();
  return 0;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
