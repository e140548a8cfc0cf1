// The library's panics whose place is part of the interface, one per run: argv[1] names
// the case, the program provokes that panic, and the default hook reports it on fd 2
// ("... panicked at <file>:<line>:<col>:"). Linked with the layer objects, so that the
// internal entry points (the descriptor, the kernel-copy probe, the clock) are reachable.
//
// Where only a failing C-library call leads to the panic, the program defines the call
// itself (the library's call reaches it before the C library's) and fails it while
// `g_armed` is set: `__xpg_strerror_r`, `syscall` (the copy probe, with the C library
// hidden from the optional-entry lookup so the probe makes the raw call), `nanosleep`,
// `clock_nanosleep`, `clock_gettime` (the 32-bit clock entry, same hiding).
//
// A case that this machine cannot provoke writes "unavailable: <reason>\n" to fd 1 and
// exits with 3.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "alloc/fmt/format.h"
#include "core/fmt/builders.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/fmt/write.h"
#include "core/num/bignum.h"
#include "hide_libc.h"
#include "program.h"
#include "std/io/stdio.h"
#include "std/io/write.h"
#include "std/panic.h"
#include "std/sync/reentrant_lock.h"
#include "std/sys/fd/unix.h"
#include "std/sys/kernel_copy/linux.h"
#include "std/sys/pal/unix/os.h"
#include "std/sys/pal/unix/time.h"
#include "std/sys/sync/rwlock/futex.h"
#include "std/sys/thread_local/destructors/linux_like.h"
#include "std/thread.h"
#include "std/time.h"

namespace fmt = quon::core::fmt;
namespace stdio = quon::std::io::stdio;
using quon::None;
using quon::Option;
using quon::Slice;
using quon::Str;
using quon::u32;
using quon::operator""_s;

// The C library is hidden from the optional-entry lookup for the cases that need the raw
// call or the 32-bit clock entry, from the start: entries are looked up on first use.
bool hide_libc::enabled = false;
static void hide_for_case(int argc, char** argv, char**) {
  if (argc < 2) return;
  hide_libc::enabled = strncmp(argv[1], "clock32", 7) == 0 || strcmp(argv[1], "copy-probe") == 0;
}
[[gnu::used, gnu::section(".init_array")]] static void (*const hide_entry)(int, char**,
                                                                          char**) = hide_for_case;

namespace {

bool g_armed = false;

struct NullSink {
  fmt::Result write_str(Str) { return fmt::Result::Ok; }
};
constexpr fmt::FmtVTable U32_DEBUG{{nullptr, 4, 4}, &fmt::num::debug_u32};
const u32 ONE = 1;
const fmt::DebugRef V{const_cast<u32*>(&ONE), &U32_DEBUG};

fmt::Result failing(const void*, fmt::Formatter*) { return fmt::Result::Err; }

template <class F>
void with_formatter(F f) {
  NullSink sink;
  fmt::Formatter formatter(fmt::as_write(sink));
  f(&formatter);
}

// A thread-local destructor that runs after the capture slot's own (destructors run
// last-registered-first) and so finds it destroyed.
void capture_after_destruction(void*) {
  (void)quon::std::panic::catch_unwind([] { (void)stdio::set_output_capture(None); });
}
void* capture_thread(void*) {
  quon::std::sys::thread_local_::destructors::linux_like::register_(nullptr,
                                                                    capture_after_destruction);
  (void)stdio::set_output_capture(Option<stdio::LocalStream>(stdio::LocalStream::make()));
  return nullptr;
}

bool has_clock_gettime64() {
  return dlvsym(RTLD_DEFAULT, "__clock_gettime64", "GLIBC_2.34") != nullptr;
}

int unavailable(const char* reason) {
  prog::say(1, "unavailable: ");
  prog::say(1, reason);
  prog::say(1, "\n");
  return 3;
}

quon::i32 body() {
  const char* c = prog::arg(1);
  if (c == nullptr) return 2;
  auto is = [&](const char* name) { return strcmp(c, name) == 0; };
  if (is("map-key")) with_formatter([](fmt::Formatter* f) { f->debug_map().key(V)->key(V); });
  if (is("map-value")) with_formatter([](fmt::Formatter* f) { f->debug_map().value(V); });
  if (is("map-finish-non-exhaustive"))
    with_formatter([](fmt::Formatter* f) { (void)f->debug_map().key(V)->finish_non_exhaustive(); });
  if (is("map-finish"))
    with_formatter([](fmt::Formatter* f) { (void)f->debug_map().key(V)->finish(); });
  if (is("struct-fields")) {
    with_formatter([](fmt::Formatter* f) {
      const Str names[] = {"a"_s, "b"_s};
      (void)f->debug_struct_fields_finish("S"_s, Slice<const Str>{names, 2},
                                          Slice<const fmt::DebugRef>{&V, 1});
    });
  }
  if (is("bignum")) {
    using quon::core::num::bignum::Big32x40;
    Big32x40::from_small(1).sub(Big32x40::from_small(2));
  }
  if (is("format")) {
    int dummy = 0;
    const Str pieces[] = {"x"_s};
    const fmt::FormatArgument args[] = {fmt::FormatArgument::from_value(&dummy, &failing)};
    fmt::Arguments a = fmt::Arguments::new_v1(pieces, args);
    (void)quon::alloc::fmt::format::format_inner(&a);
  }
  if (is("write-fmt")) {
    int dummy = 0;
    fmt::format_args::Args<"x{}"> m{fmt::format_args::arg(&dummy, failing)};
    quon::Vec<quon::u8> out;
    (void)quon::std::io::write::write_fmt(out, m.get());
  }
  if (is("strerror")) {
    g_armed = true;
    (void)quon::std::sys::pal::unix::os::error_string(2);
  }
  if (is("fd")) (void)quon::std::sys::fd::unix::FileDesc::from_raw_fd(-1);
  if (is("io-slice") || is("io-slices")) {
    using quon::std::sys::io::io_slice::iovec::IoSlice;
    const quon::u8 bytes[2] = {1, 2};
    IoSlice parts[1] = {IoSlice::of(Slice<const quon::u8>{bytes, 2})};
    if (is("io-slice")) parts[0].advance(3);
    Slice<IoSlice> rest{parts, 1};
    quon::std::sys::io::io_slice::iovec::advance_slices(rest, 3);
  }
  if (is("copy-probe")) {
    g_armed = true;
    (void)quon::std::sys::kernel_copy::linux::probe_copy_file_range_support();
  }
  if (is("print")) {
    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) return unavailable("no /dev/full to fail standard output's writes");
    dup2(full, 1);
    fmt::format_args::Args<"x\n"> m;
    stdio::_print(m.get());
  }
  if (is("capture")) {
    pthread_t t;
    pthread_create(&t, nullptr, capture_thread, nullptr);
    pthread_join(t, nullptr);
  }
  if (is("rwlock")) {
    quon::std::sys::sync::rwlock::futex::RwLock full;
    full.state.store(quon::std::sys::sync::rwlock::futex::MAX_READERS);
    full.read();
  }
  if (is("reentrant")) {
    quon::std::sync::reentrant_lock::ReentrantLock<int> l{0};
    auto g = l.lock();
    l.raw.lock_count = ~u32(0);
    auto again = l.lock();
  }
  if (is("sleep")) {
    g_armed = true;
    quon::std::thread::sleep(quon::core::time::Duration{0, 1000});
  }
  if (is("sleep-until")) {
    quon::std::time::Instant deadline =
        quon::std::time::Instant::now() + quon::core::time::Duration{0, 1000};
    g_armed = true;
    quon::std::thread::sleep_until(deadline);
  }
  if (is("clock64-read")) {
    if (!has_clock_gettime64()) return unavailable("the C library has no 64-bit clock entry");
    (void)quon::std::sys::pal::unix::time::Timespec::now(0x7fff);  // no such clock
  }
  if (is("clock32-read") || is("clock32-nanos")) {
    g_armed = true;
    (void)quon::std::sys::pal::unix::time::Timespec::now(CLOCK_MONOTONIC);
  }
  prog::say(1, "no panic\n");
  return 0;
}

}  // namespace

extern "C" int __xpg_strerror_r(int code, char* buf, size_t len) {
  if (g_armed && prog::arg_is(1, "strerror")) return -1;
  using Fn = int (*)(int, char*, size_t);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "__xpg_strerror_r"));
  return next(code, buf, len);
}

extern "C" long syscall(long number, ...) {
  va_list ap;
  va_start(ap, number);
  long a[6];
  for (long& x : a) x = va_arg(ap, long);
  va_end(ap);
  if (g_armed && number == SYS_copy_file_range) return 1;  // a probe that "copied" a byte
  using Fn = long (*)(long, ...);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "syscall"));
  return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

extern "C" int nanosleep(const struct timespec* request, struct timespec* rest) {
  if (g_armed) {
    errno = EINVAL;
    return -1;
  }
  using Fn = int (*)(const struct timespec*, struct timespec*);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "nanosleep"));
  return next(request, rest);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request,
                               struct timespec* rest) {
  if (g_armed) return EINVAL;
  using Fn = int (*)(clockid_t, int, const struct timespec*, struct timespec*);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "clock_nanosleep"));
  return next(clock, flags, request, rest);
}

extern "C" int clock_gettime(clockid_t clock, struct timespec* t) {
  if (g_armed && prog::arg_is(1, "clock32-read")) {
    errno = EINVAL;
    return -1;
  }
  if (g_armed && prog::arg_is(1, "clock32-nanos")) {
    t->tv_sec = 1;
    t->tv_nsec = 1000000000;
    return 0;
  }
  using Fn = int (*)(clockid_t, struct timespec*);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "clock_gettime"));
  return next(clock, t);
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
