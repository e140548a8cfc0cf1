// The Linux side of threads: creating, joining and naming native threads, the calling
// thread's kernel id, and giving up the processor.
//
// `Thread::new_` starts a native thread that runs an owned, type-erased closure once: the
// closure (data and a table of drop, size, alignment and the call-once entry, which runs the
// value and drops it in place) travels in a heap start record (`ThreadData`) with an owned
// copy of the thread's name. The new thread's start routine sets up its stack-overflow
// handling (named after the thread), runs the closure, frees its storage and the record, and
// tears the overflow handling down again; nothing may unwind out of it, and should anything
// try, the process ends as a panic that cannot unwind. The stack is the requested size,
// raised to the C library's minimum for these attributes (`__pthread_get_minstack`, a private
// entry looked up once; 16384 bytes where it is missing); a size the C library refuses as
// not page-aligned is rounded up to whole pages once. The native record joins once or, when
// dropped unjoined, detaches.
//
// `current_os_id` is what `gettid` returns, for messages that name the thread (the default
// panic output). glibc's `gettid` is an optional entry (std/sys/pal/unix/weak.h): older C
// libraries lack it, and then the raw system call answers instead. The value is the signed
// 32-bit kernel id widened with sign extension. `yield_now` is `sched_yield` with its result
// ignored. The two sleeps are the raw calls under `std::thread::sleep` and `sleep_until`,
// which own the loops around them. `get_affinity` and `online_processors` are the two
// processor counts under `std::thread::available_parallelism` (the control-group quota is
// std/sys/thread/unix/cgroups.h).
//
//   io::Result<Thread> t = Thread::new_(1 << 20, Option<Str>("worker"_s), main);
//   if (t.is_ok()) t.value().join();
//   u64 tid = std::sys::thread::unix::current_os_id();
//   std::sys::thread::unix::yield_now();
#pragma once

#include "alloc/string.h"
#include "core/dynamic.h"
#include "core/export.h"
#include "core/option.h"
#include "core/str.h"
#include "core/types.h"
#include "std/io/error.h"

namespace quon::std::sys::thread::unix {

// The closure a native thread runs: `call` runs the value once and drops it in place; the
// storage (header size and alignment, nothing for size 0) is freed by the caller.
using ThreadMain = DynRef<FnVTable<void>>;

// The start record: made by the spawning thread, freed by the new one (or by the spawning
// thread when creation fails).
struct ThreadData {
  ThreadMain main;          // owned
  Option<String> name;      // owned copy of the name bytes, for the overflow message
};

// The minimum stack where the C library has no `__pthread_get_minstack`.
inline constexpr usize FALLBACK_MIN_STACK = 16384;

class Thread {
 public:
  // Starts a thread with a stack of at least `stack` bytes running `main` (taken over in
  // every case: on failure it is dropped and freed here). "invalid stack size"
  // (InvalidInput) when no size is accepted even after page rounding; the OS error of
  // `pthread_create` otherwise.
  static ::quon::std::io::Result<Thread> new_(usize stack, Option<Str> name, ThreadMain main);

  Thread(Thread&& o) : id_(o.id_) { o.id_ = 0; }
  Thread& operator=(Thread&&) = delete;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Detaches a thread that was never joined.
  ~Thread() {
    if (id_ != 0) detach(id_);
  }

  // Waits for the thread to end; a failure panics with "failed to join thread: " and the
  // error's text.
  QUON_EXPORT void join();

  // The POSIX thread identifier (glibc's is the thread's descriptor address, never 0).
  usize id() const { return id_; }

 private:
  explicit Thread(usize id) : id_(id) {}
  QUON_EXPORT static void detach(usize id);
  usize id_;
};
static_assert(sizeof(Thread) == 4);

// Names the calling thread for the kernel: at most the first 15 bytes of `name` (a C string,
// its NUL included), cut even inside a multi-byte character. The result is ignored.
void set_name(Str name_with_nul);

u64 current_os_id();

// The same id from the raw system call alone, never looking the C library's entry up:
// for signal handlers, where a first lookup would take the loader's lock.
u64 current_os_id_by_syscall();

void yield_now();

// A CPU affinity set as the kernel takes it: one bit per CPU, 1024 CPUs.
struct CpuSet {
  u8 bits[128];
};
static_assert(sizeof(CpuSet) == 128);

// The calling thread's affinity (`sched_getaffinity` with pid 0 and the whole set), into a
// set zeroed first.
std::io::Result<Unit> get_affinity(CpuSet* set);

// The number of online processors (`sysconf(_SC_NPROCESSORS_ONLN)`); -1 becomes the
// thread's errno.
std::io::Result<isize> online_processors();

// One `nanosleep` of (secs, nanos); on EINTR the unslept rest is stored back through the
// pointers. Returns 0 or the errno value.
i32 nanosleep(i32* secs, i32* nanos);
// `clock_nanosleep` on the monotonic clock until the absolute (secs, nanos); returns its
// result (0 or an errno value).
i32 clock_nanosleep_monotonic_until(i32 secs, i32 nanos);

}  // namespace quon::std::sys::thread::unix
