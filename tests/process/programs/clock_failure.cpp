// A clock read that fails. The program defines `clock_gettime` itself, which the library's
// call then reaches instead of the C library's, and hides the C library from the
// library's lookup of optional entries (hide_libc.h), so the clock is read through that
// 32-bit entry. Once armed, the
// entry answers as argv[1] says: "einval" fails with EINVAL, "nanos" reports a time whose
// nanoseconds are 1000000000. The program then reads the clock named by argv[2]
// ("monotonic": `Instant::now`, "realtime": `SystemTime::now`), which panics.
#include <dlfcn.h>
#include <errno.h>
#include <time.h>

#include "hide_libc.h"
#include "program.h"
#include "std/time.h"

namespace {

bool g_armed = false;

quon::i32 body() {
  g_armed = true;
  if (prog::arg_is(2, "realtime")) {
    (void)quon::std::time::SystemTime::now();
  } else {
    (void)quon::std::time::Instant::now();
  }
  g_armed = false;
  prog::say(1, "no panic\n");
  return 0;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec* t) {
  if (g_armed && prog::arg_is(1, "einval")) {
    errno = EINVAL;
    return -1;
  }
  if (g_armed && prog::arg_is(1, "nanos")) {
    t->tv_sec = 1;
    t->tv_nsec = 1000000000;
    return 0;
  }
  using Read = int (*)(clockid_t, struct timespec*);
  static Read next = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "clock_gettime"));
  return next(clock, t);
}

// Hidden from the start: the clock entries are looked up once, on the first read.
bool hide_libc::enabled = true;

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
