#include "std/sys/thread/unix.h"

#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// Present in glibc 2.30 and later; a weak reference resolves to null where it is absent.
extern "C" pid_t gettid(void) noexcept;
#pragma weak gettid

namespace quon::std::sys::thread::unix {

namespace {
constexpr long SYS_GETTID = 224;
static_assert(SYS_GETTID == SYS_gettid);
}  // namespace

u64 current_os_id() {
  i32 tid = (&gettid != nullptr) ? i32(gettid()) : i32(syscall(SYS_GETTID));
  return u64(i64(tid));
}

void yield_now() { ::sched_yield(); }

}  // namespace quon::std::sys::thread::unix
