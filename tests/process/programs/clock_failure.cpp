// A clock read that fails. The program defines `clock_gettime` itself, which the library's
// call then reaches instead of the C library's, and hides the C library from the
// library's lookup of optional entries (its own `dl_iterate_phdr`, as in
// optional_entry.cpp), so the clock is read through that 32-bit entry. Once armed, the
// entry answers as argv[1] says: "einval" fails with EINVAL, "nanos" reports a time whose
// nanoseconds are 1000000000. The program then reads the clock named by argv[2]
// ("monotonic": `Instant::now`, "realtime": `SystemTime::now`), which panics.
#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <time.h>

#include "program.h"
#include "std/time.h"

namespace {

bool g_armed = false;

struct Forward {
  int (*callback)(dl_phdr_info*, size_t, void*);
  void* data;
};

// By hand, not with the C library's string functions: the sanitizer runtime walks the
// objects before its own replacements of those functions are ready.
bool is_libc(const char* path) {
  if (path == nullptr) return false;
  const char* base = path;
  for (const char* p = path; *p != 0; ++p)
    if (*p == '/') base = p + 1;
  const char want[] = "libc.so.6";
  for (size_t i = 0; i < sizeof want; ++i)
    if (base[i] != want[i]) return false;
  return base != path;
}

int forward_all_but_libc(dl_phdr_info* info, size_t size, void* data) {
  auto* f = static_cast<Forward*>(data);
  if (is_libc(info->dlpi_name)) return 0;
  return f->callback(info, size, f->data);
}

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

extern "C" int dl_iterate_phdr(int (*callback)(dl_phdr_info*, size_t, void*), void* data) {
  using Iterate = int (*)(int (*)(dl_phdr_info*, size_t, void*), void*);
  static Iterate next = reinterpret_cast<Iterate>(dlsym(RTLD_NEXT, "dl_iterate_phdr"));
  Forward f{callback, data};
  return next(forward_all_but_libc, &f);
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
