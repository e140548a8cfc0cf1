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

namespace {
using RealSyscall = long (*)(long, ...);

// The C library's `syscall`, found before main while the process has one thread: a
// function-local static would be initialised by whichever test thread makes the first
// call, and the checker of the race builds cannot see the guard's inline fast path as
// ordering the other threads' reads after that store.
RealSyscall real_syscall = nullptr;
[[gnu::constructor]] void find_real_syscall() {
  real_syscall = reinterpret_cast<RealSyscall>(dlsym(RTLD_NEXT, "syscall"));
}
}  // namespace

// The interposer. Every system call the library makes through `syscall` passes here; at
// most six arguments are read and forwarded, which covers all of them. A call made before
// the constructor above has run (from another constructor) finds the real entry itself.
extern "C" long syscall(long number, ...) {
  RealSyscall real = real_syscall;
  if (real == nullptr) real = reinterpret_cast<RealSyscall>(dlsym(RTLD_NEXT, "syscall"));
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
