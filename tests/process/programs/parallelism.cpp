// `available_parallelism` with the two processor counts under it interposed, so that the
// fallbacks run whatever this machine reports. argv[1] is the affinity query's answer,
// argv[2] the online count's:
//
//   affinity: "real" (the C library's), "fail" (-1, EINVAL), "empty" (success, no CPU),
//             "one" (success, CPU 0 only)
//   online:   "real", a decimal count to report, or "fail" (-1, EINVAL)
//
// Reports "ok <n> quota <q>" or "err <kind> <os code or 0> <Display>", and after either
// " online-asked <0|1>\n"; <q> is the library's own control-group quota for this process
// (read through its hidden symbol), so the test can cap what it expects.
#include <dlfcn.h>
#include <errno.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "alloc/fmt/format.h"
#include "core/fmt/format_args.h"
#include "program.h"
#include "std/io/error.h"
#include "std/thread/available_parallelism.h"
#include "support/library_symbol.h"

using namespace quon;

static int online_asked = 0;

extern "C" int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set) {
  using Real = int (*)(pid_t, size_t, cpu_set_t*);
  if (prog::arg_is(1, "fail")) {
    errno = EINVAL;
    return -1;
  }
  if (prog::arg_is(1, "empty") || prog::arg_is(1, "one")) {
    memset(set, 0, size);
    if (prog::arg_is(1, "one")) reinterpret_cast<unsigned char*>(set)[0] = 1;
    return 0;
  }
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sched_getaffinity"));
  return real(pid, size, set);
}

extern "C" long sysconf(int name) {
  using Real = long (*)(int);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sysconf"));
  // Before the program's arguments are known (a sanitizer's start-up) the call is the real one.
  if (name != _SC_NPROCESSORS_ONLN || prog::arg(2) == nullptr || prog::arg_is(2, "real")) return real(name);
  online_asked = 1;
  if (prog::arg_is(2, "fail")) {
    errno = EINVAL;
    return -1;
  }
  return prog::arg_int(2, 0);
}

static void say_str(Str s) {
  if (write(1, s.ptr, s.len) < 0) {
  }
}

static i32 body() {
  auto quota = quon_test::library_function<usize()>(
      "_ZN4quon3std3sys6thread4unix7cgroups5quotaEv");
  auto r = quon::std::thread::available_parallelism();
  if (r.is_ok()) {
    prog::say(1, "ok ");
    prog::say_num(1, r.value());
    prog::say(1, " quota ");
    prog::say_num(1, quota());
  } else {
    const quon::std::io::Error& e = r.err();
    prog::say(1, "err ");
    say_str(quon::std::io::error::error_kind_as_str(e.kind()));
    prog::say(1, " ");
    Option<i32> code = e.raw_os_error();
    prog::say_num(1, code.is_some() ? u64(*code) : 0);
    prog::say(1, " ");
    core::fmt::format_args::Args<"{}"> a{core::fmt::format_args::arg(&e, quon::std::io::error::display_error)};
    String text = alloc::fmt::format::format_inner(a.get());
    say_str(text.as_str());
  }
  prog::say(1, online_asked != 0 ? " online-asked 1\n" : " online-asked 0\n");
  return 0;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
