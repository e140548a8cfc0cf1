#include "support/futex_spy.h"

#include <dlfcn.h>
#include <linux/futex.h>
#include <stdarg.h>
#include <sys/syscall.h>

namespace quon::test {
namespace {
thread_local FutexCounts* active = nullptr;
}

FutexSpy::FutexSpy() : previous_(active) { active = &counts_; }
FutexSpy::~FutexSpy() { active = previous_; }

}  // namespace quon::test

// The interposer. Every system call the library makes through `syscall` passes here; at
// most six arguments are read and forwarded, which covers all of them.
extern "C" long syscall(long number, ...) {
  using Real = long (*)(long, ...);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "syscall"));
  va_list ap;
  va_start(ap, number);
  long a[6];
  for (long& x : a) x = va_arg(ap, long);
  va_end(ap);
  if (number == SYS_futex && quon::test::active != nullptr) {
    int op = int(a[1]) & ~FUTEX_PRIVATE_FLAG;
    if (op == FUTEX_WAKE) quon::test::active->wakes++;
    else if (op == FUTEX_WAIT || op == FUTEX_WAIT_BITSET) quon::test::active->waits++;
  }
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

namespace {
// One call before main, while the process has one thread, so that the entry above is found
// then (or earlier, by a sanitizer runtime's own first call) and not by whichever test
// thread calls first: the checker of the race builds cannot see the guard's inline fast
// path as ordering the other threads' reads after that store.
[[gnu::constructor]] void find_real_syscall() { syscall(SYS_getpid); }
}  // namespace
