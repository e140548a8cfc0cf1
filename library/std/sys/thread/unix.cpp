#include "std/sys/thread/unix.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <new>

#include "alloc/alloc.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/intrinsics/abort_on_unwind.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/io/error/const_error.h"
#include "std/sys/internal/os_error.h"
#include "std/sys/pal/unix/cvt.h"
#include "std/sys/pal/unix/stack_overflow.h"
#include "std/sys/pal/unix/symver.h"
#include "std/sys/pal/unix/weak.h"

// The thread functions at the versions they first had, which every supported glibc defines
// (they moved into the C library proper in 2.34). pthread_create@GLIBC_2.0 is the variant for
// the attribute record before stack sizes existed; 2.1 is the one that reads them.
QUON_GLIBC_SYMBOL_VERSION(pthread_create, "GLIBC_2.1");
QUON_GLIBC_SYMBOL_VERSION(pthread_join, "GLIBC_2.0");
QUON_GLIBC_SYMBOL_VERSION(pthread_detach, "GLIBC_2.0");
QUON_GLIBC_SYMBOL_VERSION(pthread_attr_setstacksize, "GLIBC_2.1");
QUON_GLIBC_SYMBOL_VERSION(pthread_setname_np, "GLIBC_2.12");

namespace quon::std::sys::thread::unix {

namespace {
constexpr long SYS_GETTID = 224;
static_assert(SYS_GETTID == SYS_gettid);

// Present in glibc 2.30 and later.
constinit pal::unix::weak::Weak<pid_t() noexcept> GETTID{"gettid", "GLIBC_2.30"};

using core::fmt::format_args::arg;
using core::fmt::format_args::Args;

constexpr int EINVAL_CODE = 22;
static_assert(EINVAL_CODE == EINVAL);
static_assert(sizeof(pthread_t) == sizeof(usize));
constexpr usize NAME_MAX_BYTES = 15;  // the kernel keeps 15 bytes and the NUL

// The equality assertion's panic for a C-library result that must equal `right`.
void assert_eq(int left, int right, const core::panic::Location* location) {
  if (left != right)
    core::panicking::assert_failed<int, int, core::fmt::num::debug_i32, core::fmt::num::debug_i32>(
        core::panicking::AssertKind::Eq, left, right, nullptr, location);
}

// Frees the closure's storage; its value is gone already (run, or dropped).
void free_main_storage(ThreadMain main) {
  const VTableHeader& h = main.header();
  if (h.size != 0) __quon_dealloc(main.data, h.size, h.align);
}

void drop_main(ThreadMain main) {
  core::dynamic::drop_in_place(main.data, &main.header());
  free_main_storage(main);
}

void free_thread_data(ThreadData* data) {
  data->~ThreadData();
  __quon_dealloc(data, sizeof(ThreadData), alignof(ThreadData));
}

// The thread's whole life between the C library's start and end. Nothing may unwind out
// of it (there is no frame of ours to unwind into); the guard around it makes any attempt a
// non-unwinding panic.
void run_start(void* p) {
  auto* data = static_cast<ThreadData*>(p);
  namespace so = pal::unix::stack_overflow;
  void* altstack = so::imp::make_handler(false, data->name.take()).into_raw();
  ThreadMain main = data->main;
  main.vtable->call(main.data);
  free_main_storage(main);
  so::imp::drop_handler(altstack);
  free_thread_data(data);
}

void* thread_start(void* data) {
  core::intrinsics::abort_on_unwind(run_start, data, core::intrinsics::UnwindGuard::CannotUnwind);
  return nullptr;
}

// The C library's minimum for these attributes, or the fixed fallback where the private
// entry is missing. It lived in libpthread before glibc 2.34, in the C library after: the
// lookup searches every loaded object. The entry's cache word is 1 before the lookup and 0
// when the entry is missing; threads that race store the same answer.
constinit pal::unix::weak::Weak<size_t(const pthread_attr_t*)> GET_MINSTACK{
    "__pthread_get_minstack", "GLIBC_PRIVATE", pal::unix::weak::Scope::Global};

usize min_stack_size(const pthread_attr_t* attr) {
  auto* get = GET_MINSTACK.get();
  return get != nullptr ? usize(get(attr)) : FALLBACK_MIN_STACK;
}

}  // namespace

::quon::std::io::Result<Thread> Thread::new_(usize stack, Option<Str> name, ThreadMain main) {
  Option<String> owned_name;
  if (name.is_some()) owned_name = Option<String>(String::from(*name));
  void* block = alloc::alloc::exchange_malloc(sizeof(ThreadData), alignof(ThreadData));
  auto* data = ::new (block) ThreadData{main, static_cast<Option<String>&&>(owned_name)};

  pthread_attr_t attr;
  assert_eq(::pthread_attr_init(&attr), 0, QUON_HERE);
  usize min = min_stack_size(&attr);
  usize size = stack > min ? stack : min;
  int r = ::pthread_attr_setstacksize(&attr, size);
  if (r != 0) {
    assert_eq(r, EINVAL_CODE, QUON_HERE);
    // Some C libraries want whole pages.
    usize page = usize(::sysconf(_SC_PAGESIZE));
    size = (size + page - 1) & ~(page - 1);
    if (::pthread_attr_setstacksize(&attr, size) != 0) {
      assert_eq(::pthread_attr_destroy(&attr), 0, QUON_HERE);
      drop_main(data->main);
      free_thread_data(data);
      return Err(::quon::std::io::Error::from_static(&::quon::std::io::error::const_error::INVALID_STACK_SIZE));
    }
  }
  pthread_t native;
  int created = ::pthread_create(&native, &attr, thread_start, data);
  assert_eq(::pthread_attr_destroy(&attr), 0, QUON_HERE);
  if (created != 0) {
    drop_main(data->main);
    free_thread_data(data);
    return Err(::quon::std::io::Error::from_raw_os_error(created));
  }
  return Ok(Thread(usize(native)));
}

void Thread::join() {
  usize id = id_;
  id_ = 0;
  int r = ::pthread_join(pthread_t(id), nullptr);
  if (r != 0) {
    internal::os_error::OsError error{r};
    Args<"failed to join thread: {}"> m{arg(&error, internal::os_error::display_os_error)};
    core::panicking::panic_fmt(m.get(), QUON_HERE);
  }
}

void Thread::detach(usize id) { ::pthread_detach(pthread_t(id)); }

void set_name(Str name_with_nul) {
  char buf[NAME_MAX_BYTES + 1] = {};
  usize n = name_with_nul.len != 0 ? name_with_nul.len - 1 : 0;
  if (n > NAME_MAX_BYTES) n = NAME_MAX_BYTES;
  for (usize i = 0; i < n; ++i) buf[i] = name_with_nul.ptr[i];
  (void)::pthread_setname_np(::pthread_self(), buf);
}

u64 current_os_id() {
  auto* entry = GETTID.get();
  i32 tid = (entry != nullptr) ? i32(entry()) : i32(syscall(SYS_GETTID));
  return u64(i64(tid));
}

u64 current_os_id_by_syscall() { return u64(i64(i32(syscall(SYS_GETTID)))); }

void yield_now() { ::sched_yield(); }

i32 nanosleep(i32* secs, i32* nanos) {
  struct timespec ts{time_t(*secs), long(*nanos)};
  if (::nanosleep(&ts, &ts) == 0) return 0;
  i32 e = errno;
  *secs = i32(ts.tv_sec);
  *nanos = i32(ts.tv_nsec);
  return e;
}

i32 clock_nanosleep_monotonic_until(i32 secs, i32 nanos) {
  struct timespec ts{time_t(secs), long(nanos)};
  return ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

std::io::Result<Unit> get_affinity(CpuSet* set) {
  static_assert(sizeof(cpu_set_t) == sizeof set->bits);
  __builtin_memset(set->bits, 0, sizeof set->bits);
  auto r = pal::unix::cvt(::sched_getaffinity(0, sizeof set->bits, reinterpret_cast<cpu_set_t*>(set->bits)));
  if (r.is_err()) return Err(static_cast<std::io::Error&&>(r.err()));
  return Ok(Unit{});
}

std::io::Result<isize> online_processors() {
  static_assert(_SC_NPROCESSORS_ONLN == 84);
  return pal::unix::cvt(isize(::sysconf(_SC_NPROCESSORS_ONLN)));
}

}  // namespace quon::std::sys::thread::unix
